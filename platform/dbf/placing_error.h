#pragma once
// The rule of a placing whose new file stood when a later step raised (its
// folder could not be handed to the disk): the caller goes on with the new
// file as far as it can, then reports the placing's error. An error on the
// way on is reported only where the placing raised none; otherwise the
// placing's is the one to report. An index put in its place (PlaceIndex),
// a table zapped, packed or sorted (PlaceRecords, WorkArea::Rewrite) and
// the new bag of a first tag (WorkArea::CdxCreateNewBag) keep to it.

#include <exception>

namespace platform::dbf {

class PlacingError {
 public:
  // Runs `place`, the step that puts the new file in its place. Where it
  // raises, `stands` (asked then) tells whether the new file stands all the
  // same: then the error is kept for Report and the caller goes on with the
  // new file; otherwise the error is raised at once (a caller that sets
  // back what it changed does so in `stands` before it answers false).
  template <typename Step, typename Stands>
  void Place(Step&& place, Stands&& stands) {
    try {
      place();
    } catch (...) {
      if (!stands()) throw;
      error_ = std::current_exception();
    }
  }

  // Whether the placing raised with the new file standing.
  bool raised() const { return static_cast<bool>(error_); }

  // Runs a step of going on with the new file; true when it was made. Its
  // error is raised where the placing raised none; otherwise it gives way
  // to the placing's (false), and the caller goes on as far as it can.
  template <typename Step>
  bool GoOn(Step&& step) {
    try {
      step();
      return true;
    } catch (...) {
      if (!error_) throw;
      return false;
    }
  }

  // Raises the placing's error, where it raised one.
  void Report() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

}  // namespace platform::dbf

#pragma once
// Errors of the table engine. A damaged file, a field that does not exist, a
// value that does not fit its field: each is raised as a RuntimeError with a
// German text naming the file, so that it reaches the default error handler
// instead of crashing or silently losing data.

#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/runtime/recovery.h"

namespace platform::dbf {

// A call refused before it changed anything: a unit of work it was part
// of stays as it was (work_area.h).
class RefusedError : public runtime::RuntimeError {
 public:
  using runtime::RuntimeError::RuntimeError;
  RefusedError(const std::string& text, bool answered) : runtime::RuntimeError(text), answered_(answered) {}

  // Whether the wait it ends was given up by the station's watcher when
  // asked at the wait's limit, or ended by it with the step left out
  // (index_file_locks.h, StationWaitAnswer::kLeaveStepOut): whoever watches
  // the waits has said already that the step is left out. False for a wait
  // that reached its limit with nobody to ask, for one the watcher gave up
  // before its limit without a word, and for a refusal that ends no wait.
  bool answered() const { return answered_; }

 private:
  bool answered_ = false;
};

// An index that carries another station's change mark and must be rebuilt
// before it is used, met where it cannot be rebuilt (an area that only
// reads): the call is refused before it changed anything. The index is
// sound, not damaged; the next station that writes rebuilds it.
class IndexOutOfStepError : public RefusedError {
 public:
  using RefusedError::RefusedError;
};

// An engine error that keeps the code of its cause (a full disk, a failing
// device, a table another station holds), so that a call answering with a
// Status (MoveTable, table_ops.h) can give that code on.
class CodedError : public runtime::RuntimeError {
 public:
  CodedError(os::ErrorCode code, const std::string& text) : runtime::RuntimeError(text), code_(code) {}
  os::ErrorCode code() const { return code_; }

 private:
  os::ErrorCode code_;
};

// The Status a call that answers with one (MoveTable, table_ops.h) gives
// for an engine error: the code of its cause where it has one (a full disk,
// a failing device, a table another station holds), that of a lock
// another station keeps for a refusal (RefusedError), else that of a
// refused right.
os::Status StatusOf(const runtime::RuntimeError& error);

// "<text>" as a RefusedError: a lock that another station kept beyond the
// limit of the wait, before anything was written under it. Answered
// (RefusedError::answered) when the watcher gave that wait up at its
// limit or left its step out.
[[noreturn]] void ThrowRefused(std::string_view text);

// The refusal of a file under a name the engine writes beside a table
// (staged_names.h, placing_record.h) that the engine did not make: a
// user's, another program's. The file is left as it is; the text names it
// with its folder as it stands on the disk, for it is the file to move
// away, and says so. Raised with the code kFileExists
// (IsForeignFileRefusal).
[[noreturn]] void ThrowForeignFile(std::string_view path);

// Whether a failure a call answers with (StatusOf) is a refusal of
// ThrowForeignFile, or any other that a file standing under a name the
// call needed gave (kFileExists): its text names the file that blocks,
// under its own name.
bool IsForeignFileRefusal(const os::Status& status);

// "Datei beschädigt: <path> (<detail>)"
[[noreturn]] void ThrowDamaged(std::string_view path, std::string_view detail);

// "Index passt nicht zur Tabelle: <path> (...)", as an IndexOutOfStepError.
[[noreturn]] void ThrowOutOfStep(std::string_view path);

// Any other engine error, with the text as given.
[[noreturn]] void ThrowEngineError(std::string_view text);

// The engine error of a failure of the file system, with its text and its
// code (CodedError).
[[noreturn]] void FileFailure(const os::Status& status);

}  // namespace platform::dbf

#pragma once
// How the operating-system layer reports failure: every function that can
// fail returns a Status (or a Result<T> holding a value or a Status). A
// failed Status carries the Windows error number the callers test (2 file
// not found, 3 path not found, 32 sharing violation, 33 lock violation ...)
// and a German message in Windows-1252 that names the path concerned, ready
// to be shown. Nothing in this layer throws for a failure of the system.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform::os {

// Windows error numbers, as the run time's file-error function reports them.
enum class ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kNotSameDevice = 17,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kBadNetPath = 53,
  kFileExists = 80,
  kInvalidParameter = 87,
  kDiskFull = 112,
  kInvalidName = 123,
  kDirNotEmpty = 145,
  kAlreadyExists = 183,
  kFilenameTooLong = 206,
  kInvalidDirectory = 267,
};

class Status {
 public:
  Status() = default;  // success
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  bool ok() const { return code_ == ErrorCode::kOk; }
  explicit operator bool() const { return ok(); }
  ErrorCode code() const { return code_; }
  int windowsCode() const { return static_cast<int>(code_); }
  // German, Windows-1252; empty on success.
  const std::string& message() const { return message_; }

 private:
  ErrorCode code_ = ErrorCode::kOk;
  std::string message_;
};

// Whether a failure is another holder's lock or sharing mode (the caller
// may wait, or report the file in use) rather than a fault.
inline bool IsLockConflict(const Status& status) {
  return status.code() == ErrorCode::kLockViolation || status.code() == ErrorCode::kSharingViolation;
}

// A value or the Status that explains why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status failure) : status_(std::move(failure)) {  // NOLINT: implicit by design
    if (status_.ok()) throw std::logic_error("Result: a failure needs an error code");
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }

  // Reading the value of a failed result is a programming error.
  T& value() & { return Checked(), *value_; }
  const T& value() const& { return Checked(), *value_; }
  T&& value() && { return Checked(), std::move(*value_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  void Checked() const {
    if (!value_) throw std::logic_error("Result: no value: " + status_.message());
  }

  std::optional<T> value_;
  Status status_;
};

// The Status of a failed system call: errno mapped to the Windows error
// number and the German system message, followed by the Windows path.
Status ErrnoStatus(int error, std::string_view windowsPath);

// The German system message of a Windows error number, without a path.
std::string ErrorText(ErrorCode code);

}  // namespace platform::os

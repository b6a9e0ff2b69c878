#pragma once
// Errors of the table engine. A damaged file, a field that does not exist, a
// value that does not fit its field: each is raised as a RuntimeError with a
// German text naming the file, so that it reaches the default error handler
// instead of crashing or silently losing data.

#include <string_view>

#include "platform/os/error.h"
#include "platform/runtime/recovery.h"

namespace platform::dbf {

// A call refused before it changed anything: a unit of work it was part
// of stays as it was (work_area.h).
class RefusedError : public runtime::RuntimeError {
 public:
  using runtime::RuntimeError::RuntimeError;
};

// An index that carries another station's change mark and must be rebuilt
// before it is used, met where it cannot be rebuilt (an area that only
// reads): the call is refused before it changed anything. The index is
// sound, not damaged; the next station that writes rebuilds it.
class IndexOutOfStepError : public RefusedError {
 public:
  using RefusedError::RefusedError;
};

// A failure of the file system (a full disk, a failing device, a refused
// right), or a file another station holds, with the code of the failure:
// what answers with an os::Status passes it on (StatusOf).
class FileSystemError : public runtime::RuntimeError {
 public:
  FileSystemError(os::ErrorCode code, const std::string& text) : runtime::RuntimeError(text), code_(code) {}
  os::ErrorCode code() const { return code_; }

 private:
  os::ErrorCode code_;
};

// "<text>" as a RefusedError: a lock that another station kept beyond the
// limit of the wait, before anything was written under it.
[[noreturn]] void ThrowRefused(std::string_view text);

// "Datei beschädigt: <path> (<detail>)"
[[noreturn]] void ThrowDamaged(std::string_view path, std::string_view detail);

// "Index passt nicht zur Tabelle: <path> (...)", as an IndexOutOfStepError.
[[noreturn]] void ThrowOutOfStep(std::string_view path);

// Any other engine error, with the text as given.
[[noreturn]] void ThrowEngineError(std::string_view text);

// The engine error of a failure of the file system, with its text and
// code (a FileSystemError).
[[noreturn]] void FileFailure(const os::Status& status);

// "<text>" as a FileSystemError of `code`.
[[noreturn]] void ThrowFileError(os::ErrorCode code, std::string_view text);

// An engine error as the status of a call that answers with one: a
// FileSystemError with its own code, any other with kGeneralFailure.
os::Status StatusOf(const runtime::RuntimeError& error);

}  // namespace platform::dbf

/*
 * Builds the engine's error texts, throws them as RuntimeError or one of its subclasses, and turns
 * a caught RuntimeError back into a Status. StatusOf tests for CodedError before RefusedError, so
 * a coded error keeps its own code.
 */
#include "platform/dbf/dbf_error.h"

#include <string>

#include "platform/dbf/index_file_locks.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace {

std::string DamagedText(std::string_view path, std::string_view detail) {
  std::string text = "Datei beschädigt: "_a;
  text += path;
  text += " (";
  text += detail;
  text += ")";
  return text;
}

}  // namespace

void ThrowDamaged(std::string_view path, std::string_view detail) {
  throw runtime::RuntimeError(DamagedText(path, detail));
}

void ThrowOutOfStep(std::string_view path) {
  std::string text = "Index passt nicht zur Tabelle: "_a;
  text += path;
  text += " (er wird neu aufgebaut, sobald ein Arbeitsplatz die Tabelle zum Schreiben "
          "öffnet oder in ihr schreibt)"_a;
  // Thrown through the plain-text constructor, so answered stays false. A catch of RefusedError
  // also takes it, and StatusOf gives it the lock code.
  throw IndexOutOfStepError(text);
}

void ThrowForeignFile(std::string_view path) {
  // The spelling on the disk, where the engine asked for the name in
  // another letter case.
  auto resolved = os::ResolvePath(path);
  // Falls back to the path as given when resolving fails or finds no file.
  const std::string shown = resolved && resolved->exists ? resolved->windows : std::string(path);
  // kFileExists is the code IsForeignFileRefusal tests, so a Status that StatusOf makes from this
  // error is recognized.
  throw CodedError(os::ErrorCode::kFileExists,
                   "Die Datei " + shown +
                       " stammt nicht von diesem Programm und bleibt unberührt; solange sie dort liegt, kann die "_a
                       "Datei daneben nicht geschrieben werden. Verschieben Sie sie bitte in einen anderen Ordner."_a);
}

// True for any Status carrying kFileExists, not only one from ThrowForeignFile.
bool IsForeignFileRefusal(const os::Status& status) { return status.code() == os::ErrorCode::kFileExists; }

// The answered flag is taken from TakeWaitGivenUpAtLimit at the moment of throwing.
void ThrowRefused(std::string_view text) { throw RefusedError(std::string(text), TakeWaitGivenUpAtLimit()); }

void ThrowEngineError(std::string_view text) { throw runtime::RuntimeError(std::string(text)); }

void FileFailure(const os::Status& status) { throw CodedError(status.code(), status.message()); }

os::Status StatusOf(const runtime::RuntimeError& error) {
  if (const auto* coded = dynamic_cast<const CodedError*>(&error)) return os::Status(coded->code(), error.what());
  // A refusal ends a wait for another station's lock.
  if (dynamic_cast<const RefusedError*>(&error)) return os::Status(os::ErrorCode::kLockViolation, error.what());
  // Any other RuntimeError, including one from ThrowDamaged or ThrowEngineError, answers as a
  // refused right.
  return os::Status(os::ErrorCode::kAccessDenied, error.what());
}

}  // namespace platform::dbf

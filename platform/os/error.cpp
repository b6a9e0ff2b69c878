/*
 * Turns failures into the Windows-style Status: ErrorText gives the German message of each Windows
 * code, and CodeOfErrno maps an errno to one of those codes. ErrnoStatus joins the two and appends
 * the Windows path.
 */
#include "platform/os/error.h"

#include <cerrno>

#include "platform/runtime/text.h"

namespace platform::os {

// Every enumerator has its case; an ErrorCode cast from an int outside the enum falls through to
// the text after the switch.
std::string ErrorText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kOk: return "Der Vorgang wurde erfolgreich beendet";
    case ErrorCode::kFileNotFound: return "Das System kann die angegebene Datei nicht finden";
    case ErrorCode::kPathNotFound: return "Das System kann den angegebenen Pfad nicht finden";
    case ErrorCode::kTooManyOpenFiles: return "Das System kann die Datei nicht öffnen"_a;
    case ErrorCode::kAccessDenied: return "Zugriff verweigert";
    case ErrorCode::kInvalidHandle: return "Das Handle ist ungültig"_a;
    case ErrorCode::kNotEnoughMemory:
      return "Nicht genügend Speicher verfügbar, um diesen Befehl zu verarbeiten"_a;
    case ErrorCode::kNotSameDevice:
      return "Die Datei kann nicht auf ein anderes Laufwerk verschoben werden";
    case ErrorCode::kGeneralFailure: return "Ein an das System angeschlossenes Gerät funktioniert nicht"_a;
    case ErrorCode::kSharingViolation:
      return "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess verwendet wird";
    case ErrorCode::kLockViolation:
      return "Der Prozess kann nicht auf die Datei zugreifen, da ein anderer Prozess einen Teil der Datei "
             "gesperrt hat";
    case ErrorCode::kBadNetPath: return "Der Netzwerkpfad wurde nicht gefunden";
    case ErrorCode::kFileExists: return "Die Datei ist vorhanden";
    case ErrorCode::kInvalidParameter: return "Falscher Parameter";
    case ErrorCode::kDiskFull: return "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden"_a;
    case ErrorCode::kInvalidName:
      return "Die Syntax für den Dateinamen, Verzeichnisnamen oder die Datenträgerbezeichnung ist falsch"_a;
    case ErrorCode::kDirNotEmpty: return "Das Verzeichnis ist nicht leer";
    case ErrorCode::kAlreadyExists:
      return "Eine Datei kann nicht erstellt werden, wenn sie bereits vorhanden ist";
    case ErrorCode::kFilenameTooLong: return "Der Dateiname oder die Erweiterung ist zu lang";
    case ErrorCode::kInvalidDirectory: return "Der Verzeichnisname ist ungültig"_a;
  }
  return "Unbekannter Fehler";
}

namespace {

// Many errnos share one code. ENOENT gives 2, ENOTDIR gives 3, and any errno not listed, 0
// included, gives 31.
ErrorCode CodeOfErrno(int error) {
  switch (error) {
    case ENOENT: return ErrorCode::kFileNotFound;
    case ENOTDIR: return ErrorCode::kPathNotFound;
    // A folder opened as a file, like a read-only or busy executable, counts as access denied.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ErrorCode::kAccessDenied;
    // EBUSY and EAGAIN become 32 and 33, the two codes IsLockConflict treats as another holder's
    // claim rather than a fault.
    case EBUSY: return ErrorCode::kSharingViolation;
    case EAGAIN: return ErrorCode::kLockViolation;
    case EEXIST: return ErrorCode::kFileExists;
    case EMFILE:
    case ENFILE: return ErrorCode::kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorCode::kDiskFull;
    case ENAMETOOLONG: return ErrorCode::kFilenameTooLong;
    case ENOTEMPTY: return ErrorCode::kDirNotEmpty;
    case EINVAL: return ErrorCode::kInvalidParameter;
    case EBADF: return ErrorCode::kInvalidHandle;
    case EXDEV: return ErrorCode::kNotSameDevice;
    // A loop of symbolic links means the path cannot be followed, so it reports path not found.
    case ELOOP: return ErrorCode::kPathNotFound;
    case ENOMEM:
    case ENOBUFS: return ErrorCode::kNotEnoughMemory;
    // An offset beyond the file's range, or a seek on a pipe, is the caller's bad argument.
    case EOVERFLOW:
    case ESPIPE: return ErrorCode::kInvalidParameter;
    // A network folder that went away beneath an open file.
    case ESTALE:
    case ENOLINK:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET: return ErrorCode::kBadNetPath;
    // The device failed: a write or sync lost, a medium gone, a buffer the
    // system could not reach.
    case EIO:
    case EFAULT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EREMOTEIO:
    // The device errors listed above only document the cases; they share the default's result with
    // every unlisted errno.
    default: return ErrorCode::kGeneralFailure;
  }
}

}  // namespace

// ErrnoStatus(ENOENT, "C:\\A.TXT") gives code 2 and "Das System kann die angegebene Datei nicht
// finden: C:\A.TXT"; an empty path leaves the message without the colon.
Status ErrnoStatus(int error, std::string_view windowsPath) {
  ErrorCode code = CodeOfErrno(error);
  std::string message = ErrorText(code);
  if (!windowsPath.empty()) {
    message += ": ";
    message += windowsPath;
  }
  return Status(code, std::move(message));
}

}  // namespace platform::os

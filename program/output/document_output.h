#pragma once
// The output channel the three document writers (QVHTM, QVPDF, QVRTF) share:
// their error box, the output file of direct mode, the memory buffer of
// buffer mode, and the delivery of the finished document by a target
// letter. Each writer keeps its own fields and its own ERRORMSG; these
// functions take them as arguments, and report through the writer's
// ERRORMSG, which records the text, shows the writer's box and breaks out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os/file.h"

namespace quorvell {

// A writer's error report (its ERRORMSG): it never returns.
using WriterErrorReport = std::function<void(const std::string& text)>;

// Every writer error ends the document: the box says so in front of the
// writer's own text.
inline constexpr std::string_view kDocumentNotWritten = "Das Dokument konnte nicht geschrieben werden: ";

// Records the error in the writer's flag and text, shows kDocumentNotWritten
// + text in a task-modal box without owner window (OK only, no icon) under
// the writer's caption, and breaks out with platform::runtime::Break.
[[noreturn]] void ShowWriterError(bool& errorFlag, std::string& errorText, const std::string& text,
                                  std::string_view caption);

// Empty, or nothing but blanks, tabs, carriage returns and line feeds: the
// writers' output primitives write nothing for such a piece.
bool IsBlankPiece(std::string_view text);

// Direct mode's output file. A writer hands it many small pieces; they
// gather in memory and reach the file in blocks of kBlockBytes, the rest
// when the file is closed, so the file holds the same bytes with a few
// large writes.
class DocumentFile {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  DocumentFile() = default;
  explicit DocumentFile(platform::os::File file) : file_(std::move(file)) {}
  DocumentFile(DocumentFile&& other) noexcept = default;
  // Closes the file it held first (Close).
  DocumentFile& operator=(DocumentFile&& other) noexcept;
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;
  // Writes what is gathered and closes the file, quietly.
  ~DocumentFile() { Close(); }

  bool isOpen() const { return file_.isOpen(); }
  // Adds the bytes, writing a full block to the file. False when the file
  // is closed or the block could not be written whole.
  bool Write(std::string_view bytes);
  // Writes what is gathered and closes the file; false when it was closed
  // already or the write failed (the file is closed all the same, holding
  // what reached it).
  bool Close();
  // Why a block did not reach the file (a full disk ...); success while
  // none failed.
  const platform::os::Status& Failure() const { return failure_; }

 private:
  bool WritePending();

  platform::os::File file_;
  std::string pending_;
  std::uint64_t written_ = 0;         // bytes the file holds
  platform::os::Status failure_;      // a block did not reach the file: why
};

// Direct mode: creates the output file, or empties it when it exists, its
// folder entry left to the file system as its bytes are; the error 101 when
// it cannot be created, followed by the system's reason.
DocumentFile CreateDocumentFile(const std::string& fileName, const WriterErrorReport& report);
// The text of the error 101 for the file name.
std::string FileNotCreatedText(std::string_view fileName);

// Direct mode: adds the bytes to the file and moves the offset (the
// document's length so far) past them; the error 310 when the file is
// closed or a block does not reach it whole, followed by the system's
// reason where there is one (a full disk).
void WriteDocumentBytes(DocumentFile& file, std::uint64_t& offset, std::string_view bytes,
                        const WriterErrorReport& report);
// Direct mode, the finished document: writes the rest and closes the file;
// the error 310 when that write fails (the file is closed then all the
// same). A file closed already is left as it is.
void CloseDocumentFile(DocumentFile& file, const WriterErrorReport& report);

// Buffer mode: the buffer holds at most this many bytes (inclusive).
inline constexpr std::size_t kDocumentBufferLimit = 64000;
// Appends the text to the buffer; the error 100 when the buffer would pass
// kDocumentBufferLimit, the buffer then keeps what it held.
void AppendToDocumentBuffer(std::string& buffer, std::string_view text, const WriterErrorReport& report);

// The target and file name of a delivery, after the defaults.
struct DeliveryTarget {
  std::string target;
  std::string fileName;
};
// A target of two or more characters is the file name, with the target
// "F"; an empty target means "T", an empty name the writer's default name.
DeliveryTarget ResolveDeliveryTarget(std::string target, std::string fileName, std::string_view defaultName);

// Delivers the finished (closed) document. Targets are compared exactly.
// Direct mode knows only "E": the named file is opened with the shell verb
// "open"; any other target is the error 502. Buffer mode: "C" and "D" do
// nothing, "E" opens the named file with the shell, "F" writes the buffer
// to the named file (closed before a failure is reported), "T" hands the
// buffer to `show` (which writes it to a temporary file and opens that),
// "S" returns the buffer; any other target is the error 501. The result is
// the document for "S", empty for the others.
std::string DeliverDocument(const DeliveryTarget& to, bool direct, const std::string& buffer,
                            bool (*show)(std::string_view document), const WriterErrorReport& report);

// How many finished documents were handed to the program the desktop opens
// them with ("E", and "T" where `show` answered true), since the start: a caller learns so whether the document
// it had written reached the clerk.
std::uint64_t DocumentsHandedToViewer();

}  // namespace quorvell

#include "program/output/document_output.h"

#include <utility>

#include "library/util/message_box.h"
#include "library/util/shell_open.h"
#include "platform/gui/box.h"
#include "platform/os/path.h"
#include "platform/os/shell.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace quorvell {

namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// The writer's report breaks out itself; should one ever return, the
// failing operation still ends here.
[[noreturn]] void Fail(const WriterErrorReport& report, const std::string& text) {
  report(text);
  throw rt::Break();
}

std::uint64_t& HandedToViewer() {
  static std::uint64_t count = 0;
  return count;
}

void OpenWithShell(const std::string& fileName) {
  if (tessaral::MyShExecute("open", fileName, os::kShowNormal)) ++HandedToViewer();
}

}  // namespace

void ShowWriterError(bool& errorFlag, std::string& errorText, const std::string& text, std::string_view caption) {
  errorFlag = true;
  errorText = text;
  gui::TEXTBOX(nullptr, std::string(caption), std::string(kDocumentNotWritten) + text, gui::kBoxOk | gui::kBoxTaskModal)
      .Show();
  throw rt::Break();
}

std::uint64_t DocumentsHandedToViewer() { return HandedToViewer(); }

bool IsBlankPiece(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string FileNotCreatedText(std::string_view fileName) {
  return "Fehler 101: Folgende Datei konnte nicht erstellt werden: " + std::string(fileName);
}

bool DocumentFile::WritePending() {
  if (!failure_.ok()) return false;
  if (pending_.empty()) return true;
  // A failed block is not tried again: nothing more reaches the file.
  failure_ = file_.WriteAt(written_, pending_);
  if (failure_.ok()) written_ += pending_.size();
  pending_.clear();
  return failure_.ok();
}

DocumentFile& DocumentFile::operator=(DocumentFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    pending_ = std::exchange(other.pending_, {});
    written_ = std::exchange(other.written_, 0);
    failure_ = std::exchange(other.failure_, {});
  }
  return *this;
}

bool DocumentFile::Write(std::string_view bytes) {
  if (!file_.isOpen() || !failure_.ok()) return false;
  pending_.append(bytes);
  return pending_.size() < kBlockBytes || WritePending();
}

bool DocumentFile::Close() {
  if (!file_.isOpen()) return false;
  const bool written = WritePending();
  file_.Close();
  written_ = 0;
  // The failure stays, for the error that reports it.
  return written;
}

DocumentFile CreateDocumentFile(const std::string& fileName, const WriterErrorReport& report) {
  // A document for a viewer: its folder entry need not be durable.
  auto file = os::File::Create(fileName, os::Creation::kAlways, os::EntrySync::kUnsynced);
  if (!file)
    Fail(report, tessaral::WithReason(FileNotCreatedText(os::DisplayPath(fileName)), os::ErrorText(file.status().code())));
  return DocumentFile(std::move(*file));
}

namespace {

[[noreturn]] void FailWrite(const WriterErrorReport& report, const os::Status& failure) {
  Fail(report, tessaral::WithReason("Fehler 310: Schreibfehler in Ausgabedatei!", failure.message()));
}

}  // namespace

void WriteDocumentBytes(DocumentFile& file, std::uint64_t& offset, std::string_view bytes,
                        const WriterErrorReport& report) {
  if (!file.Write(bytes)) FailWrite(report, file.Failure());
  offset += bytes.size();
}

void CloseDocumentFile(DocumentFile& file, const WriterErrorReport& report) {
  if (file.isOpen() && !file.Close()) FailWrite(report, file.Failure());
}

void AppendToDocumentBuffer(std::string& buffer, std::string_view text, const WriterErrorReport& report) {
  if (buffer.size() + text.size() > kDocumentBufferLimit) Fail(report, "Fehler 100: Interner Speicherüberlauf!"_a);
  buffer.append(text);
}

DeliveryTarget ResolveDeliveryTarget(std::string target, std::string fileName, std::string_view defaultName) {
  if (target.size() > 1) {
    fileName = std::move(target);
    target = "F";
  }
  if (target.empty()) target = "T";
  if (fileName.empty()) fileName = defaultName;
  return {std::move(target), std::move(fileName)};
}

std::string DeliverDocument(const DeliveryTarget& to, bool direct, const std::string& buffer,
                            bool (*show)(std::string_view document), const WriterErrorReport& report) {
  const std::string& target = to.target;
  if (direct) {
    if (target != "E") Fail(report, "Fehler 502: Falsches Outputziel: " + target);
    OpenWithShell(to.fileName);
    return {};
  }

  if (target == "C" || target == "D") return {};
  if (target == "E") {
    OpenWithShell(to.fileName);
    return {};
  }
  if (target == "F") {
    auto file = os::File::Create(to.fileName, os::Creation::kAlways);
    if (!file) Fail(report, "Unable to create output file: " + os::DisplayPath(to.fileName));
    const bool written = static_cast<bool>(file->WriteAt(0, buffer));
    file->Close();
    if (!written) Fail(report, "Error writing output file");
    return {};
  }
  if (target == "T") {
    if (show(buffer)) ++HandedToViewer();
    return {};
  }
  if (target == "S") return buffer;
  Fail(report, "Fehler 501: Falsches Outputziel: " + target);
}

}  // namespace quorvell

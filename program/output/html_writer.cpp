#include "program/output/html_writer.h"

#include "library/util/document_display.h"
#include "library/util/shell_open.h"
#include "platform/gui/box.h"
#include "platform/os/shell.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace quorvell {

namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

QVHTM::QVHTM(const std::string& fileName) : LDIRECT_(!fileName.empty()) {
  if (LDIRECT_) {
    auto file = os::File::Create(fileName, os::Creation::kAlways);
    if (!file) ERRORMSG("Fehler 101: Folgende Datei konnte nicht erstellt werden: " + fileName);
    NHANDLE_ = std::move(*file);
  }
  PUTOUT_("<!DOCTYPE html>\r\n\r\n");
  PUTOUT_("<html>");
  LOPEN_ = true;
}

void QVHTM::PUTOUT_(std::string_view text) {
  if (Blank(text)) return;
  std::string line(text);
  line += "\r\n";
  if (!LDIRECT_) {
    BUFOUT_(line);
    return;
  }
  if (!NHANDLE_.isOpen() || !NHANDLE_.WriteAt(NOFFSET_, line)) {
    ERRORMSG("Fehler 310: Schreibfehler in Ausgabedatei!");
  }
  NOFFSET_ += line.size();
}

void QVHTM::BUFOUT_(std::string_view text) {
  if (CBUFFER_.size() + text.size() > kBufferLimit) ERRORMSG("Fehler 100: Interner Speicherüberlauf!"_a);
  CBUFFER_ += text;
}

QVHTM& QVHTM::CLEARBUFOUT() {
  CBUFFER_.clear();
  return *this;
}

QVHTM& QVHTM::BODYEND() {
  PUTOUT_("</body>");
  return *this;
}

QVHTM& QVHTM::HTMLEND() {
  PUTOUT_("</html>\r\n\r\n");
  return *this;
}

QVHTM& QVHTM::HTMCLOSE() {
  if (!LOPEN_) return *this;
  BODYEND();
  HTMLEND();
  if (LDIRECT_) NHANDLE_.Close();
  LOPEN_ = false;
  return *this;
}

std::string QVHTM::HTMOUTPUT(std::string target, std::string fileName, bool /*unused*/) {
  if (target.size() > 1) {
    fileName = std::move(target);
    target = "F";
  }
  if (target.empty()) target = "T";
  if (fileName.empty()) fileName = "doc.htm";
  if (LOPEN_) HTMCLOSE();

  if (LDIRECT_) {
    if (target != "E") ERRORMSG("Fehler 502: Falsches Outputziel: " + target);
    tessaral::MyShExecute("open", fileName, os::kShowNormal);
    return {};
  }
  if (target == "T") {
    tessaral::DisplayHTM(CBUFFER_);
    return {};
  }
  if (target == "F") {
    // The file closes when this block is left, also through an error.
    auto file = os::File::Create(fileName, os::Creation::kAlways);
    if (!file) ERRORMSG("Unable to create output file: " + fileName);
    if (!file->WriteAt(0, CBUFFER_)) ERRORMSG("Error writing output file");
    return {};
  }
  if (target == "E") {
    tessaral::MyShExecute("open", fileName, os::kShowNormal);
    return {};
  }
  if (target == "S") return CBUFFER_;
  if (target == "C" || target == "D") return {};
  ERRORMSG("Fehler 501: Falsches Outputziel: " + target);
}

QVHTM& QVHTM::DESTROY() {
  NHANDLE_.Close();
  return *this;
}

void QVHTM::ERRORMSG(const rt::Value& message) {
  LERROR_ = true;
  CERROR_ = message.IsString() ? message.AsString() : std::string();
  gui::TEXTBOX(nullptr, "HTM-Fehler", "QVHtm: " + CERROR_, gui::kBoxOk | gui::kBoxTaskModal).Show();
  throw rt::Break();
}

}  // namespace quorvell

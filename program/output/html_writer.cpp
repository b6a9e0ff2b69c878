/*
 * Implements the writer's line output, closing and delivery. The constructor picks direct or
 * buffer mode and writes the prologue, and every emitter funnels through PUTOUT_. HTMOUTPUT closes
 * the document before handing the file or the buffer to DeliverDocument. Every failure goes
 * through Report_ to ERRORMSG.
 */
#include "program/output/html_writer.h"

#include <utility>

#include "library/util/document_display.h"

namespace quorvell {

namespace rt = platform::runtime;

// The file is created before the prologue is written, so in direct mode the prologue already lands
// in it.
QVHTM::QVHTM(const std::string& fileName) : LDIRECT_(!fileName.empty()) {
  if (LDIRECT_) NHANDLE_ = CreateDocumentFile(fileName, Report_());
  PUTOUT_("<!DOCTYPE html>\r\n\r\n");
  PUTOUT_("<html>");
  LOPEN_ = true;
}

void QVHTM::PUTOUT_(std::string_view text) {
  if (IsBlankPiece(text)) return;
  std::string line(text);
  line += "\r\n";
  if (LDIRECT_)
    WriteDocumentBytes(NHANDLE_, NOFFSET_, line, Report_());
  else
    BUFOUT_(line);
}

void QVHTM::BUFOUT_(std::string_view text) {
  AppendToDocumentBuffer(CBUFFER_, text, Report_());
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

// LOPEN_ makes any further call write nothing more, whether it is a repeated call or the one from
// HTMOUTPUT after an explicit close.
QVHTM& QVHTM::HTMCLOSE() {
  if (!LOPEN_) return *this;
  BODYEND();
  HTMLEND();
  if (LDIRECT_) CloseDocumentFile(NHANDLE_, Report_());
  LOPEN_ = false;
  return *this;
}

std::string QVHTM::HTMOUTPUT(std::string target, std::string fileName, bool /*unused*/) {
  const DeliveryTarget to = ResolveDeliveryTarget(std::move(target), std::move(fileName), "doc.htm");
  if (LOPEN_) HTMCLOSE();
  return DeliverDocument(to, LDIRECT_, CBUFFER_, tessaral::DisplayHTM, Report_());
}

QVHTM& QVHTM::DESTROY() {
  NHANDLE_.Close();
  return *this;
}

void QVHTM::ERRORMSG(const rt::Value& message) {
  ShowWriterError(LERROR_, CERROR_, message.IsString() ? message.AsString() : std::string(), "HTM-Fehler");
}

// The callback captures this, so it must not be kept beyond the writer's life.
WriterErrorReport QVHTM::Report_() {
  return [this](const std::string& text) { ERRORMSG(rt::Value(text)); };
}

}  // namespace quorvell

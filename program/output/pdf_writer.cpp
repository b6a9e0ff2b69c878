// Construction, error report, delivery and clean-up of the PDF writer.

#include "program/output/pdf_writer.h"

#include <utility>

#include "library/util/document_display.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "program/output/document_output.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The fourteen standard fonts, registered in this order.
constexpr std::pair<const char*, const char*> kStandardFonts[] = {
    {"courier", "Courier"},
    {"courierB", "Courier-Bold"},
    {"courierI", "Courier-Oblique"},
    {"courierBI", "Courier-BoldOblique"},
    {"helvetica", "Helvetica"},
    {"helveticaB", "Helvetica-Bold"},
    {"helveticaI", "Helvetica-Oblique"},
    {"helveticaBI", "Helvetica-BoldOblique"},
    {"times", "Times-Roman"},
    {"timesB", "Times-Bold"},
    {"timesI", "Times-Italic"},
    {"timesBI", "Times-BoldItalic"},
    {"symbol", "Symbol"},
    {"zapfdingbats", "ZapfDingbats"},
};

}  // namespace

QVPDF::QVPDF(const std::string& fileName, std::string_view orientation, std::string_view unit,
             const std::string& fontFolder, const std::string& imageFolder) {
  LDIRECT_ = !fileName.empty();
  LERROR_ = false;
  CERROR_.clear();
  AOFFSETS_ = {0};
  // Should a later step fail, the output file is closed with this object's
  // members as the constructor is left; it stays on disk, empty.
  if (LDIRECT_) {
    HFILE_ = CreateDocumentFile(fileName, Report_());
  } else {
    CBUFFER_.clear();
  }
  NLENGTH_ = 0;
  HTARGETFILE_.reset();
  CFONTPATH_ = fontFolder;
  CIMAGEPATH_ = imageFolder;

  NCURPAGE_ = 0;
  NOBJ_ = 1;
  ACOREFONTS_.clear();
  AFONTS_.clear();
  AIMAGES_.clear();
  LINFOOTER_ = false;
  CFONTFAMILY_.clear();
  CFONTSTYLE_.clear();
  NFONTSIZEPT_ = 12;
  CDRAWCOLOR_ = "0 G";
  CFILLCOLOR_ = "0 g";
  CTEXTCOLOR_ = "0 g";
  LCOLORFLAG_ = false;
  NWS_ = 0;
  for (const auto& [key, name] : kStandardFonts) ADDFONT_(key, name);

  const std::string lowered = rt::Lower(orientation);
  if (lowered == "p" || lowered == "portrait") {
    NWPT_ = 595.3;
    NHPT_ = 841.9;
  } else if (lowered == "l" || lowered == "landscape") {
    NWPT_ = 841.9;
    NHPT_ = 595.3;
  } else {
    ERRORMSG("Incorrect orientation: " + lowered);
  }

  if (unit == "pt") {
    NK_ = 1;
  } else if (unit == "mm") {
    NK_ = 72 / 25.4;
  } else if (unit == "cm") {
    NK_ = 72 / 2.54;
  } else if (unit == "in") {
    NK_ = 72;
  } else {
    ERRORMSG("Incorrect unit: " + std::string(unit));
  }

  NW_ = rt::Round(NWPT_ / NK_, 2);
  NH_ = rt::Round(NHPT_ / NK_, 2);
  NLINEWIDTH_ = rt::Round(0.567 / NK_, 3);
  const double margin = rt::Round(28.35 / NK_, 2);
  SETMARGINS(margin, margin);
  NCMARGIN_ = margin / 10;
  SETAUTOPAGEBREAK(true, 2 * margin);
  SETDISPLAYMODE("fullwidth");
  LOPEN_ = true;
}

void QVPDF::ERRORMSG(const std::string& text) { ShowWriterError(LERROR_, CERROR_, text, "PDF-Fehler"); }

std::string QVPDF::PDFOUTPUT(std::string target, std::string fileName, bool /*unused*/) {
  const DeliveryTarget to = ResolveDeliveryTarget(std::move(target), std::move(fileName), "doc.pdf");
  if (LOPEN_) PDFCLOSE();
  return DeliverDocument(to, LDIRECT_, CBUFFER_, tessaral::DisplayPDF, Report_());
}

QVPDF& QVPDF::DESTROY() {
  CLEANUP_();
  return *this;
}

void QVPDF::CLEANUP_() {
  CBUFFER_.clear();
  AOFFSETS_.clear();
  NLENGTH_ = 0;
  for (PdfUsedFont& font : AFONTS_) font.widths.reset();
  HTARGETFILE_.reset();
  // A run broken off by an error leaves the document open: its output file
  // is closed here, incomplete, and stays on disk.
  if (LDIRECT_ && LOPEN_) {
    HFILE_.Close();
    LOPEN_ = false;
  }
}

}  // namespace quorvell

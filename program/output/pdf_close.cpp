// Closing a PDF document: font and image objects, the page tree with the
// shared resources, the document information, the catalog, the
// cross-reference table and the trailer; the settings the closing reads.

#include <cstdio>
#include <cstdlib>

#include "platform/runtime/clock.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "program/output/pdf_objects.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// A whole number as the file writes it.
std::string IntText(std::int64_t n) { return std::to_string(n); }

// The display mode read as a number, as the run time reads a text: leading
// blanks, then digits with at most one point; anything else ends it.
double LeadingNumber(std::string_view text) {
  // Examples: "150" gives 150, "  -12.5.3" stops at the second point and gives -12.5, and
  // "default" gives 0.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string digits;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && !point) {
      point = true;
      digits += c;
    } else {
      break;
    }
  }
  // A sign alone makes digits non-empty, and strtod then returns 0.
  return digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr);
}

}  // namespace

QVPDF& QVPDF::PDFCLOSE() {
  if (!LOPEN_) return *this;
  // A document without pages is reported through ERRORMSG before the footer is written.
  if (NCURPAGE_ == 0) ERRORMSG("Document contains no page");
  // LINFOOTER_ stops PDFCELL's automatic page break while the last footer prints.
  LINFOOTER_ = true;
  FOOTER();
  LINFOOTER_ = false;
  ENDPAGE_();
  ENDDOC_();
  if (LDIRECT_) CloseDocumentFile(HFILE_, Report_());
  // Clearing LOPEN_ makes a second PDFCLOSE return at once.
  LOPEN_ = false;
  return *this;
}

QVPDF& QVPDF::ENDDOC_() {
  // Fonts.
  const int fontBase = NOBJ_;
  for (const PdfUsedFont& font : AFONTS_) {
    NEWOBJ_();
    PUTOUT_("<< /Type /Font");
    PUTOUT_("/Subtype /Type1");
    PUTOUT_("/BaseFont /" + font.name);
    // Symbol and ZapfDingbats keep their built-in encodings, so no WinAnsiEncoding is named for
    // them.
    if (font.name != "Symbol" && font.name != "ZapfDingbats") PUTOUT_("/Encoding /WinAnsiEncoding");
    PUTOUT_(" >>");
    PUTOUT_("endobj");
  }

  // Images, each indexed-colour image followed by its palette.
  const int imageBase = NOBJ_;
  for (const PdfImage& image : AIMAGES_) {
    NEWOBJ_();
    PUTOUT_("<< /Type /XObject");
    PUTOUT_("/Subtype /Image");
    PUTOUT_("/Width " + IntText(image.width));
    PUTOUT_("/Height " + IntText(image.height));
    const bool indexed = image.colorSpace == "Indexed";
    if (indexed) {
      // The highest palette index is the entry count minus one; 768 palette bytes give 256 entries
      // and index 255. The palette is the next object, written right after this image.
      PUTOUT_("/ColorSpace [/Indexed /DeviceRGB " + IntText(static_cast<std::int64_t>(image.palette.size() / 3) - 1) +
              " " + IntText(NOBJ_ + 1) + " 0 R]");
    } else {
      PUTOUT_("/ColorSpace /" + image.colorSpace);
    }
    PUTOUT_("/BitsPerComponent " + IntText(image.bitsPerComponent));
    PUTOUT_("/Filter /" + image.filter);
    if (!image.decodeParms.empty()) PUTOUT_(image.decodeParms);
    if (!image.mask.empty()) PUTOUT_("/Mask [" + image.mask + "]");
    PUTOUT_("/Length " + IntText(static_cast<std::int64_t>(image.data.size())) + " >>");
    PUTOUT_("stream");
    PutStreamData_(image.data);
    PUTOUT_("endstream");
    PUTOUT_("endobj");
    if (indexed) {
      NEWOBJ_();
      PUTOUT_("<< /Length " + IntText(static_cast<std::int64_t>(image.palette.size())) + " >>");
      PUTOUT_("stream");
      PutStreamData_(image.palette);
      PUTOUT_("endstream");
      PUTOUT_("endobj");
    }
  }

  // The page tree with the resources every page shares.
  AOFFSETS_[0] = NLENGTH_;
  PUTOUT_("1 0 obj");
  PUTOUT_("<< /Type /Pages");
  std::string kids = "/Kids [";
  // Pages are listed as objects 3p−1: page 1 is 2, page 2 is 5, page 3 is 8.
  for (int p = 1; p <= NCURPAGE_; ++p) kids += IntText(3 * p - 1) + " 0 R ";
  PUTOUT_(kids + "]");
  PUTOUT_("/Count " + IntText(NCURPAGE_));
  PUTOUT_("/MediaBox [0 0 " + FMTREAL_(NWPT_, 4) + " " + FMTREAL_(NHPT_, 4) + "]");
  PUTOUT_("/Resources << /ProcSet [/PDF /Text /ImageB /ImageC /ImageI]");
  PUTOUT_("/Font <<");
  for (std::size_t i = 1; i <= AFONTS_.size(); ++i)
    PUTOUT_("/F" + IntText(static_cast<std::int64_t>(i)) + " " + IntText(fontBase + static_cast<std::int64_t>(i)) + " 0 R");
  PUTOUT_(">>");
  PUTOUT_("/XObject <<");
  int palettesBefore = 0;
  for (const PdfImage& image : AIMAGES_) {
    // Each earlier indexed image's palette moves later objects up by one. With image 1 indexed and
    // image 2 not, image 1 is imageBase + 1, its palette imageBase + 2, and image 2 imageBase + 3.
    PUTOUT_("/I" + IntText(image.number) + " " + IntText(imageBase + image.number + palettesBefore) + " 0 R");
    if (image.colorSpace == "Indexed") ++palettesBefore;
  }
  PUTOUT_(">> >> >>");
  PUTOUT_("endobj");

  // Document information.
  NEWOBJ_();
  PUTOUT_("<< /Producer (QVPDF 1.01)");
  const std::pair<const char*, const std::string*> info[] = {
      {"/Title ", &CTITLE_},       {"/Subject ", &CSUBJECT_}, {"/Author ", &CAUTHOR_},
      {"/Keywords ", &CKEYWORDS_}, {"/Creator ", &CCREATOR_},
  };
  for (const auto& [key, text] : info)
    if (!rt::AllTrim(*text).empty()) PUTOUT_(key + PdfInfoString(*text));
  // The date text from DToS is followed by a fixed time of 120000.
  PUTOUT_("/CreationDate (D:" + rt::DToS(rt::Today()) + "120000) >>");
  PUTOUT_("endobj");

  // Catalog with the viewer's opening mode; object 2 is the first page.
  NEWOBJ_();
  PUTOUT_("<< /Type /Catalog");
  if (CZOOMMODE_ == "fullpage") {
    PUTOUT_("/OpenAction [2 0 R /Fit]");
  } else if (CZOOMMODE_ == "fullwidth") {
    PUTOUT_("/OpenAction [2 0 R /FitH null]");
  } else if (CZOOMMODE_ == "real") {
    PUTOUT_("/OpenAction [2 0 R /XYZ null null 1]");
  } else {
    PUTOUT_("/OpenAction [2 0 R /XYZ null null " + FMTREAL_(LeadingNumber(CZOOMMODE_) / 100, 1) + "]");
  }
  PUTOUT_("/Pages 1 0 R >>");
  PUTOUT_("endobj");

  // Cross-reference table: entries of exactly 20 bytes.
  const std::uint64_t xref = NLENGTH_;
  PUTOUT_("xref");
  PUTOUT_("0 " + IntText(NOBJ_ + 1));
  // Entry for object 0, the head of the free list. AOFFSETS_[i] below belongs to object i + 1.
  PUTOUT_("0000000000 65535 f ");
  char entry[32];
  for (int i = 0; i < NOBJ_; ++i) {
    // The offset is zero-padded to ten digits and ends with a blank.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n ", static_cast<unsigned long long>(AOFFSETS_[i]));
    PUTOUT_(entry);
  }

  PUTOUT_("trailer");
  PUTOUT_("<< /Size " + IntText(NOBJ_ + 1));
  // The catalog is the last object written and the information dictionary the one before it.
  PUTOUT_("/Root " + IntText(NOBJ_) + " 0 R");
  PUTOUT_("/Info " + IntText(NOBJ_ - 1) + " 0 R >>");
  PUTOUT_("startxref");
  PUTOUT_(std::to_string(xref));
  PUTOUT_("%%EOF");
  return *this;
}

// Stores the mode as text that ENDDOC_ reads when the document closes. A zoom is stored as its
// rounded percentage, for example 149.6 becomes 150. An unknown mode goes to ERRORMSG and leaves
// CZOOMMODE_ as it was.
QVPDF& QVPDF::SETDISPLAYMODE(std::string_view mode, double zoom) {
  if (mode == "fullpage" || mode == "fullwidth" || mode == "real" || mode == "default") {
    CZOOMMODE_ = std::string(mode);
  } else if (mode == "zoom") {
    // Whole percentages; a fraction is rounded.
    CZOOMMODE_ = FMTREAL_(rt::Round(zoom, 0), 0);
  } else {
    ERRORMSG("Incorrect display mode: " + std::string(mode));
  }
  return *this;
}

}  // namespace quorvell

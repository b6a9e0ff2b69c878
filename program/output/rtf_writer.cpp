// Construction with the document header, page set-up, paging, the output
// primitive, closing, delivery and the error report of the RTF writer.

#include "program/output/rtf_writer.h"

#include <cstdio>
#include <utility>

#include "library/util/document_display.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "program/output/output_settings.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

constexpr const char* kFonts[] = {
    "{\\f0\\fswiss\\fcharset0 Arial;}",
    "{\\f1\\fswiss\\fcharset0 Arial Narrow;}",
    "{\\f2\\fmodern\\fcharset0 Courier;}",
    "{\\f3 Courier New;}",
    "{\\f4\\froman\\fcharset0 Times New Roman;}",
    "{\\f5\\ftech\\fcharset2 SYMBOL;}",
    "{\\f6 Impact;}",
    "{\\f7\\fswiss\\fcharset0 Tahoma;}",
    "{\\f8\\fswiss\\fcharset0 Helvetica;}",
    "{\\f9\\fscript\\fcharset0 Script;}",
};

// Colours 1 to 16; entry 0, the automatic colour, is the empty one before
// them.
constexpr int kColors[][3] = {
    {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255}, {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},   {128, 0, 128},
    {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192},
};

// Millimetres as whole twips in a text (halves upward).
std::string MmToTwips(double mm) { return std::to_string(static_cast<long>(rt::Round(mm * 56.7, 0))); }

// Page texts always come from MmToTwips, so they parse as whole decimal numbers.
long Number(const std::string& twips) { return std::stol(twips); }

// The margins keep their indices whichever way the paper is turned. Only width and height are
// exchanged by the caller, so a landscape page built from portrait millimetres keeps the same
// left, right, top and bottom margins.
RtfPage PageFrom(double width, double height, const RtfPageMm& mm) {
  return {MmToTwips(width), MmToTwips(height), MmToTwips(mm[2]), MmToTwips(mm[3]), MmToTwips(mm[4]),
          MmToTwips(mm[5])};
}

// Exchanges left (index 2) and right (index 3) margin; the page is taken by value, so the original
// stays as it is.
RtfPage Mirrored(RtfPage page) {
  std::swap(page[2], page[3]);
  return page;
}

// MKRTFTABLE gives exactly one edge list, so each layout is stored as a list holding one
// row-definition text.
std::vector<std::string> RowDefinition(const RtfLayout& layout, const RtfPage& page) {
  return MKRTFLIST(MKRTFTABLE(layout, page));
}

// For example, 7 becomes "07", which keeps minutes such as 9:05 from being written as "5".
std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::vector<std::vector<long>> MKRTFTABLE(const RtfLayout& layout, const RtfPage& page) {
  // Example, A4 portrait with 15 mm margins: 210*56.7 gives 11907, and 15*56.7 rounds to 851. The
  // width is 11907-(851+851)=10205, so the unit is 102.
  const long width = Number(page[0]) - (Number(page[3]) + Number(page[2]));
  const long unit = width / 100;
  std::vector<long> edges;
  long edge = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    edge += unit * layout[i];
    // Only the last column can be raised, and only to the text width. With {50,50} on the page
    // above, the edges are 5100 and 10200, and the last becomes 10205; a larger sum is left as
    // computed.
    if (i + 1 == layout.size() && edge < width) edge = width;
    edges.push_back(edge);
  }
  return {edges};
}

std::vector<std::string> MKRTFLIST(const std::vector<std::vector<long>>& edgeLists) {
  std::vector<std::string> rows;
  for (const std::vector<long>& edges : edgeLists) {
    // Each row starts with the same prefix; the edges follow as ";\cellx<edge>", in order.
    std::string row = "\\trowd\\trgaph72\\trleft-72";
    for (long edge : edges) row += ";\\cellx" + std::to_string(edge);
    rows.push_back(std::move(row));
  }
  return rows;
}

QVRTF::QVRTF(const std::string& fileName, std::optional<std::vector<RtfLayout>> layouts,
             const std::string& orientation, const std::string& font, const std::string& size,
             std::optional<RtfPageMm> pageMm, bool mirror, int titlePageMode) {
  // ERRORMSG does not return, so the dereference of layouts further down never sees a missing
  // value.
  if (!layouts) ERRORMSG("Fehler 10: Tabellendefinition fehlt!");
  LDIRECT_ = !fileName.empty();
  LERROR_ = false;
  CERROR_.clear();
  CORIENT_ = orientation;
  LMIRROR_ = mirror;

  if (rt::Upper(orientation) == "P") {
    // The given millimetres are read as this orientation's width and height; the other orientation
    // swaps them, with the same margins.
    const RtfPageMm mm = pageMm.value_or(RtfPageMm{210, 297, 15, 15, 15, 15});
    APAGEP_ = PageFrom(mm[0], mm[1], mm);
    APAGEL_ = PageFrom(mm[1], mm[0], mm);
  } else {
    const RtfPageMm mm = pageMm.value_or(RtfPageMm{297, 210, 15, 15, 15, 15});
    APAGEL_ = PageFrom(mm[0], mm[1], mm);
    APAGEP_ = PageFrom(mm[1], mm[0], mm);
  }
  // Without mirroring, the mirrored pages and their row definitions stay empty.
  if (LMIRROR_) {
    APAGEPM_ = Mirrored(APAGEP_);
    APAGELM_ = Mirrored(APAGEL_);
  }

  AROWDEFP_.clear();
  AROWDEFL_.clear();
  AROWDEFPM_.clear();
  AROWDEFLM_.clear();
  // Entry i of each list belongs to layout i+1, so every list has one entry per layout, in the
  // same order.
  for (const RtfLayout& layout : *layouts) {
    AROWDEFP_.push_back(RowDefinition(layout, APAGEP_));
    AROWDEFL_.push_back(RowDefinition(layout, APAGEL_));
    if (LMIRROR_) {
      AROWDEFPM_.push_back(RowDefinition(layout, APAGEPM_));
      AROWDEFLM_.push_back(RowDefinition(layout, APAGELM_));
    }
  }

  // Should a later step fail, the output file is closed with this object's
  // members as the constructor is left; it stays on disk as far as written.
  if (LDIRECT_) {
    // A file that cannot be created is reported through ERRORMSG, which leaves the constructor
    // before any header is written.
    HFILE_ = CreateDocumentFile(fileName, Report_());
    NWRITTEN_ = 0;
  } else {
    CBUFFER_.clear();
  }

  // The document header.
  PUTOUT_("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031");
  PUTOUT_(kLineEnd);
  std::string fonts = "{\\fonttbl";
  // The fonts are written in order, so the font argument "N" selects entry N of kFonts, e.g. "2"
  // Courier.
  for (const char* entry : kFonts) fonts += entry;
  PUTOUT_(fonts + "}");
  PUTOUT_(kLineEnd);
  // With the defaults "0" and "20", the text is Arial at 10 point, since the size is in half
  // points.
  PUTOUT_("\\f" + font + "\\fs" + size);
  PUTOUT_(kLineEnd);
  std::string colors = "{\\colortbl;";
  // The table opens with ";", which makes the automatic colour entry 0; the first kColors entry is
  // therefore \cf1.
  for (const auto& c : kColors)
    colors += "\\red" + std::to_string(c[0]) + "\\green" + std::to_string(c[1]) + "\\blue" + std::to_string(c[2]) + ";";
  PUTOUT_(colors + "}");
  PUTOUT_(kLineEnd);
  // The author line is a setting, not RTF: its braces and backslashes are
  // escaped like any other outside text.
  const std::string author = RtfDataText(GetOutputSettings().AuthorLine);
  // The creation time is taken once, so all its fields come from the same moment.
  const rt::LocalTime now = rt::Now();
  PUTOUT_("{\\info{\\title " + author + "}{\\author " + author + "}{\\operator " + author + "}{\\*\\company " +
          author + "}{\\creatim\\yr" + std::to_string(now.date.Year()) + "\\mo" + std::to_string(now.date.Month()) +
          "\\dy" + std::to_string(now.date.Day()) + "\\hr" + TwoDigits(now.hour) + "\\min" + TwoDigits(now.minute) +
          "}}");
  PUTOUT_(kLineEnd);

  CLINESPACE_ = "0";
  NPAGE_ = 1;
  // This compares without upper-casing, unlike the page choice above. Landscape gets 38 rows, the
  // same as PAGELEN's default.
  NMAXROW_ = orientation == "P" ? 55 : 38;
  NCURROW_ = 0;
  // Mode 1: the first page of the section has a layout of its own (its own
  // header and footer). It is a section property, so SETORIENTATION writes
  // it after the section defaults.
  CTITLEPG_ = titlePageMode == 1 ? "\\titlepg" : "";
  // NPAGE_ is 1 at this point, so with mirroring on, this first set-up uses the mirrored margins.
  SETORIENTATION(orientation);
  // Set only after the header is out, so RTFCLOSE writes the closing brace only for a document
  // that was opened.
  LOPEN_ = true;
}

void QVRTF::ERRORMSG(const std::string& text) { ShowWriterError(LERROR_, CERROR_, text, "RTF-Fehler"); }

WriterErrorReport QVRTF::Report_() {
  // The report captures this, so it must not outlive the writer.
  return [this](const std::string& text) { ERRORMSG(text); };
}

// --- page set-up and paging -------------------------------------------------

QVRTF& QVRTF::SETORIENTATION(const std::string& orientation) {
  // With mirroring, pages 1, 3, 5 and so on take the mirrored margins; even pages take the plain
  // ones.
  const bool mirrorThisPage = LMIRROR_ && NPAGE_ % 2 == 1;
  const RtfPage portrait = mirrorThisPage ? APAGEPM_ : APAGEP_;
  const RtfPage landscape = mirrorThisPage ? APAGELM_ : APAGEL_;
  CORIENT_ = rt::Upper(orientation);
  AROWDEF_.clear();
  const bool isPortrait = orientation == "P";
  const RtfPage& page = isPortrait ? portrait : landscape;
  PUTOUT_("\\paperw" + page[0] + " \\paperh" + page[1] + " \\margl" + page[2] + " \\margr" + page[3] + " \\margt" +
          page[4] + " \\margb" + page[5]);
  if (isPortrait) {
    AROWDEF_ = LMIRROR_ ? AROWDEFPM_ : AROWDEFP_;
  } else {
    PUTOUT_(kLineEnd);
    PUTOUT_("\\landscape");
    AROWDEF_ = LMIRROR_ ? AROWDEFLM_ : AROWDEFL_;
  }
  // This is the same arithmetic as MKRTFTABLE, e.g. 10205 twips for A4 portrait with 15 mm
  // margins.
  NTEXTWIDTH_ = Number(page[0]) - (Number(page[2]) + Number(page[3]));
  PUTOUT_(kLineEnd);
  PUTOUT_("\\sectd");
  PUTOUT_(CTITLEPG_);
  PUTOUT_(kLineEnd);
  return *this;
}

QVRTF& QVRTF::PAGELEN(std::optional<int> rows) {
  // The value is not checked, so zero or a negative count is stored as given.
  NMAXROW_ = rows.value_or(38);
  return *this;
}

QVRTF& QVRTF::ADDPAGE() {
  // Breaks the page inside the current section, so the section's set-up and title page stay in
  // force.
  PUTOUT_("\\pard\\plain \\ql \\txttrn {\\f0\\fs20 \\par\\page}");
  PUTOUT_(kLineEnd);
  ++NPAGE_;
  NCURROW_ = 0;
  return *this;
}

QVRTF& QVRTF::NEWPAGE() {
  // Ends the section instead, so the next section starts on a new page.
  PUTOUT_("\\sect\r\n");
  ++NPAGE_;
  NCURROW_ = 0;
  return *this;
}

// Layout 0 with no cells is an empty paragraph and is not counted as a row of the page.
QVRTF& QVRTF::EMPTYROW() { return TABLEROW(0, {}); }

QVRTF& QVRTF::LNBREAK() { return EMPTYROW(); }

QVRTF& QVRTF::SETLINESPACE(const std::string& spacing) {
  CLINESPACE_ = spacing;
  return *this;
}

// --- output -----------------------------------------------------------------

void QVRTF::PUTOUT_(std::string_view text) {
  if (IsBlankPiece(text)) return;
  if (LDIRECT_)
    WriteFile_(text);
  else
    BUFOUT_(text);
}

void QVRTF::WriteFile_(std::string_view bytes) {
  // WriteDocumentBytes gets NWRITTEN_ to keep count of the bytes in the file; failures go through
  // Report_.
  WriteDocumentBytes(HFILE_, NWRITTEN_, bytes, Report_());
}

void QVRTF::BUFOUT_(std::string_view text) {
  // Going past the buffer's 64000-byte limit is reported through ERRORMSG.
  AppendToDocumentBuffer(CBUFFER_, text, Report_());
}

QVRTF& QVRTF::RTFCLOSE() {
  // After the first call, LOPEN_ is false, so a second call writes nothing and does not close the
  // file again.
  if (!LOPEN_) return *this;
  PUTOUT_("}\r\n");
  if (LDIRECT_) CloseDocumentFile(HFILE_, Report_());
  LOPEN_ = false;
  return *this;
}

std::string QVRTF::RTFOUTPUT(std::string target, std::string fileName, bool /*unused*/) {
  // A target of two or more characters becomes the file name with target "F"; an empty target
  // becomes "T".
  const DeliveryTarget to = ResolveDeliveryTarget(std::move(target), std::move(fileName), "doc.rtf");
  // Closing first makes the buffer or file a complete document before it is delivered.
  if (LOPEN_) RTFCLOSE();
  return DeliverDocument(to, LDIRECT_, GETCODE(), tessaral::DisplayRTF, Report_());
}

QVRTF& QVRTF::DESTROY() {
  // A run broken off by an error leaves the document open: its output file
  // is closed here, incomplete, and stays on disk.
  if (LDIRECT_ && HFILE_.isOpen()) HFILE_.Close();
  return *this;
}

}  // namespace quorvell

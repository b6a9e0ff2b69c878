// Sections, columns, headers, footers, footnotes, marks, links and the
// copying of outside files into the RTF document.

#include <array>

#include "platform/os/path.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/output/rtf_writer.h"

namespace quorvell {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// Chunk size for READFILE and the longest piece of a line that BITMAP writes at once.
constexpr std::size_t kBlockSize = 5000;

std::string Whole(double value) { return std::to_string(static_cast<long>(rt::Round(value, 0))); }

}  // namespace

// A new section counts as a new page for NPAGE_ and restarts the row count that decides page
// breaks.
QVRTF& QVRTF::ADDSECTION() {
  PUTOUT_("\\pard\\plain \\ql {\\f0\\fs20 \\sect}\\sectd");
  PUTOUT_(kLineEnd);
  ++NPAGE_;
  NCURROW_ = 0;
  return *this;
}

QVRTF& QVRTF::SETCOLUMNS(const std::string& count, const std::string& type) {
  // The count text is parsed only to choose the case; the \cols value below is the text as given.
  const double columns = rt::Val(count).AsNumber();
  const std::string kind = rt::Upper(type);
  std::string widths;
  // Only two columns have widths of their own: "A" a narrow first column,
  // "B" a narrow second one. An empty type leaves the widths to the reader
  // (equal columns).
  if (columns == 2 && !kind.empty() && std::string_view("AB").find(kind) != std::string_view::npos) {
    // A tenth of the text width, in whole twips: with NTEXTWIDTH_ 9000, "A" gives 3600, 270 and
    // 4950 and "B" gives 4950, 180 and 3600.
    const long tenth = NTEXTWIDTH_ / 10;
    std::array<double, 3> w{0, 0, 0};
    if (kind == "A") w = {4.0 * tenth, 0.3 * tenth, 5.5 * tenth};
    if (kind == "B") w = {5.5 * tenth, 0.2 * tenth, 4.0 * tenth};
    widths = "\\colno1\\colw" + Whole(w[0]) + "\\colsr" + Whole(w[1]) + "\\colno2\\colw" + Whole(w[2]);
  }
  // Zero columns only ends the section; one column starts a new section without a column count.
  if (columns == 0)
    PUTOUT_("\\sect ");
  else if (columns == 1)
    PUTOUT_("\\sect\\sectd\\ltrsect\\sbknone\\linex0");
  else
    PUTOUT_("\\sect\\sectd\\ltrsect\\sbknone\\linex0\\cols" + count + widths);
  PUTOUT_(kLineEnd);
  return *this;
}

QVRTF& QVRTF::BRKCOL() {
  PUTOUT_("\\sect\\ltrsect\\sbkcol");
  PUTOUT_(kLineEnd);
  return *this;
}

// The header group stays open for further output until CLOSETAG writes its closing brace.
QVRTF& QVRTF::OPENHEADER(const std::string& control, const std::string& alignment) {
  PUTOUT_("{\\header" + control + "\\q" + alignment + " ");
  return *this;
}

QVRTF& QVRTF::OPENFOOTER(const std::string& control, const std::string& alignment) {
  PUTOUT_("{\\footer" + control + "\\q" + alignment + " ");
  return *this;
}

QVRTF& QVRTF::CLOSETAG() {
  PUTOUT_("}");
  PUTOUT_(kLineEnd);
  return *this;
}

// Header, footer, footnote and hidden texts are inserted as raw RTF, without escaping.
QVRTF& QVRTF::PAGEHEADER(const std::string& text) {
  PUTOUT_("{\\header\\ql " + text + "}");
  PUTOUT_(kLineEnd);
  return *this;
}

QVRTF& QVRTF::PAGEFOOTER(const std::string& text) {
  PUTOUT_("{\\footer\\ql " + text + "}");
  PUTOUT_(kLineEnd);
  return *this;
}

QVRTF& QVRTF::FOOTNOTE(const std::string& text) {
  PUTOUT_("{\\footnote " + text + "}");
  PUTOUT_(kLineEnd);
  return *this;
}

QVRTF& QVRTF::BOOKMARK(const std::string& name, const std::string& text) {
  PUTOUT_("{\\*\\bkmkstart " + name + "} " + text + " {\\*\\bkmkend " + name + "}");
  return *this;
}

QVRTF& QVRTF::HIDDENTEXT(const std::string& text) {
  PUTOUT_("{\\v " + text + "}");
  return *this;
}

QVRTF& QVRTF::HYPERLINK(const std::string& address) {
  PUTOUT_("\\pard\\plain {\\field{\\*\\fldinst{HYPERLINK " + address + "}}{\\fldrslt}}\\par ");
  return *this;
}

// The link's field jumps to the bookmark through "#"; `tail` follows the field directly.
QVRTF& QVRTF::LINKPAGE(const std::string& shown, const std::string& bookmark, const std::string& tail) {
  PUTOUT_("\\pard\\plain {\\field{\\*\\fldinst{HYPERLINK  #" + bookmark + "}}{\\fldrslt {\\ul\\cf2 " + shown +
          "\\ulnone}}}" + tail);
  PUTOUT_(kLineEnd);
  return *this;
}

os::File QVRTF::OpenSource_(const std::string& fileName) {
  auto file = os::File::Open(fileName, os::Access::kRead);
  if (!file) ERRORMSG("Fehler 102: Folgende Datei konnte nicht geöffnet werden: "_a + os::DisplayPath(fileName));
  return std::move(*file);
}

// Copying is allowed only when LDIRECT_ is set.
QVRTF& QVRTF::READFILE(const std::string& fileName) {
  if (!LDIRECT_)
    ERRORMSG("Fehler 88: Das Lesen einer Datei über einen Codeblock ist nur mit dem Dateiparameter möglich!"_a);
  os::File source = OpenSource_(fileName);
  std::string block(kBlockSize, '\0');
  std::uint64_t offset = 0;
  while (true) {
    // Reads up to 5000 bytes at the current offset; a read of 0 bytes is taken as the end of the
    // file.
    auto read = source.ReadAt(offset, block);
    if (!read) ERRORMSG("Fehler 103: Lesefehler in Datei "_a + os::DisplayPath(fileName));
    if (*read == 0) break;
    // The bytes go into the document as they are, blank or not.
    WriteFile_(std::string_view(block.data(), *read));
    offset += *read;
  }
  return *this;
}

QVRTF& QVRTF::BITMAP(const std::string& fileName) {
  os::File source = OpenSource_(fileName);
  auto size = source.Size();
  // The whole file is read in one call, and an empty file skips the read.
  std::string content(size ? *size : 0, '\0');
  if (!size || (!content.empty() && !source.ReadAt(0, content)))
    ERRORMSG("Fehler 103: Lesefehler in Datei "_a + os::DisplayPath(fileName));
  source.Close();
  // Each line (at most 5000 characters, a longer one continues as the next
  // line) without its line end; blank lines vanish in PUTOUT_.
  std::size_t start = 0;
  while (start < content.size()) {
    // Lines are cut at LF; a CR before it is dropped, and a last line without LF runs to the end
    // of the file.
    std::size_t end = content.find('\n', start);
    const std::size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A 12000-character line goes out as pieces of 5000, 5000 and 2000.
    for (std::size_t at = 0; at < line.size(); at += kBlockSize) PUTOUT_(line.substr(at, kBlockSize));
    start = next;
  }
  PUTOUT_(kLineEnd);
  return *this;
}

}  // namespace quorvell

/*
 * Builds a 128 x 32 one-bit barcode picture from a numeric code. BarToBmp brings the code to 8 or
 * 13 digits and turns them into a module string with CodToStr and DaiCode. It expands the guards
 * into picture rows, renders the digits below with NumToAr, and packs each row into 16 bytes with
 * XXX and YYY. ArToAr then stacks the rows bottom first, either as raw bytes after the HeaderBmp
 * header or as hexadecimal text for an RTF picture. BinToBar and ConvChar stand apart from this
 * path.
 */
#include "library/util/ean_barcode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/os/file.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr std::size_t kBmpHeaderSize = 62;
// 128 one-bit pixels make 16 bytes, already a multiple of the 4-byte BMP row alignment, so rows
// need no padding.
constexpr std::size_t kRowBytes = kBarcodeWidth / 8;
constexpr std::size_t kQuietZone = 16;
constexpr int kGlyphRows = 7;

// The number sets A, B and C of the EAN/UPC standard, digit by digit.
constexpr std::array<std::string_view, 10> kSetA = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr std::array<std::string_view, 10> kSetB = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                                    "0111001", "0000101", "0010001", "0001001", "0010111"};
constexpr std::array<std::string_view, 10> kSetC = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                                    "1001110", "1010000", "1000100", "1001000", "1110100"};

// The sets of the six left digits of an EAN-13 code, by its first digit.
constexpr std::array<std::string_view, 10> kParity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// The digit font, rows top to bottom.
constexpr std::array<std::array<std::string_view, kGlyphRows>, 10> kGlyphs = {{
    {"0111000", "1101100", "1101100", "1101100", "1101100", "1101100", "0111000"},
    {"0011000", "0111000", "1111000", "0011000", "0011000", "0011000", "1111100"},
    {"0111000", "1101100", "0001100", "0011000", "0110000", "1100000", "1111100"},
    {"0111000", "1001100", "0001100", "0111000", "0001100", "1001100", "0111000"},
    {"0001100", "0011100", "0101100", "1001100", "1111110", "0001100", "0111110"},
    {"1111100", "1100000", "1110000", "1001100", "0001100", "1001100", "0111000"},
    {"0011100", "0110000", "1100000", "1111000", "1101100", "1101100", "0111000"},
    {"1111110", "1000110", "0000110", "0000110", "0001100", "0001100", "0001100"},
    {"0111000", "1101100", "1101100", "0111000", "1101100", "1101100", "0111000"},
    {"0111100", "1100110", "1100110", "0111110", "0000110", "0001100", "1111000"},
}};

// The row index of DaiCode for a digit character; 0 (outside) for others.
int RowOf(char digit) { return digit >= '0' && digit <= '9' ? digit - '0' + 1 : 0; }

// A picture row: the margin, the content, white up to the full width.
std::string PictureRow(std::size_t margin, std::string_view content) {
  std::string row(margin, '0');
  row += content;
  // The resize also cuts content that would pass 128 columns, so every row is exactly
  // kBarcodeWidth characters long.
  row.resize(kBarcodeWidth, '0');
  return row;
}

std::string ExpandGuards(std::string_view modules, std::string_view centre) {
  return rt::StrTran(rt::StrTran(modules, "A", "101"), "B", centre);
}

// Run before ExpandGuards, this blanks only the data modules: the letters A and B are not yet
// bars, so they survive and later become the guard bars.
std::string WithoutDataBars(std::string_view modules) { return rt::StrTran(modules, "1", "0"); }

void PutLittleEndian(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
  // For 574 written in four bytes: 0x3E, 0x02, 0x00, 0x00.
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The code as the digits that are drawn: 13 digits above 99999999, else 8.
std::string DrawnDigits(std::string_view code) {
  double value = rt::Val(code).AsNumber();
  // The clamp keeps the number within 13 digits; a negative value becomes 0 and draws as 00000000.
  value = std::clamp(value, 0.0, 9999999999999.0);
  // 4006381333931 exceeds 99999999 and gives 13 digits; 1234567 gives 8 digits, 01234567.
  const bool ean13 = value > 99999999;
  const std::string digits = std::to_string(std::llround(value));
  return rt::PadL(digits, ean13 ? 13 : 8, '0');
}

}  // namespace

std::string DaiCode(int row, std::string_view set) {
  // Row 1 is the digit 0, as RowOf yields; row 0 from a non-digit gives the empty text, so that
  // position adds no modules.
  if (row < 1 || row > 10) return {};
  const auto digit = static_cast<std::size_t>(row - 1);
  if (set == "_A") return std::string(kSetA[digit]);
  if (set == "_B") return std::string(kSetB[digit]);
  if (set == "_C") return std::string(kSetC[digit]);
  if (set == "_D") return "101";
  if (set == "_E") return "01010";
  if (set == "_F") return "010101";
  return {};
}

std::string CodToStr(std::string_view code) {
  const std::string digits = rt::AllTrim(code);
  auto digitAt = [&digits](std::size_t i) { return i < digits.size() ? digits[i] : ' '; };
  std::string modules = "A";
  // EAN-8 is A, four set-A digits, B, four set-C digits, then A: 3+28+5+28+3 = 67 modules once the
  // guards are expanded.
  if (digits.size() == 8) {
    for (std::size_t i = 0; i < 8; ++i) {
      if (i == 4) modules += "B";
      modules += DaiCode(RowOf(digits[i]), i < 4 ? "_A" : "_C");
    }
  } else {
    // The first of 13 digits is not drawn as bars; it only selects the parity pattern, e.g. 4
    // selects ABAABB. A non-digit first character falls back to all set A.
    const int first = RowOf(digitAt(0));
    const std::string_view parity = first > 0 ? kParity[static_cast<std::size_t>(first - 1)] : kParity[0];
    for (std::size_t i = 0; i < 12; ++i) {
      if (i == 6) modules += "B";
      const std::string set = i < 6 ? std::string("_") + parity[i] : std::string("_C");
      // Digits 2 to 13 are encoded, for 3+42+5+42+3 = 95 modules. A position past the end reads as
      // a blank and adds nothing, so a short code gives a narrower symbol.
      modules += DaiCode(RowOf(digitAt(i + 1)), set);
    }
  }
  return modules + "A";
}

std::vector<std::string> NumToAr(std::string_view text) {
  std::vector<std::string> rows(kGlyphRows);
  for (const char c : text) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (c >= '0' && c <= '9') {
        rows[r] += kGlyphs[static_cast<std::size_t>(c - '0')][r];
      } else if (c == '.') {
        // The point is two columns whose bottom row is black, sitting on the baseline.
        rows[r] += r + 1 == rows.size() ? "11" : "00";
      } else if (c == ',') {
        rows[r] += "00000";
      } else if (c == ';') {
        rows[r] += "0000000";
      } else if (c == ':') {
        rows[r] += "000";
      }
    }
  }
  return rows;
}

int YYY(std::string_view bits) {
  int value = 0;
  for (std::size_t k = 0; k < bits.size() && k < 8; ++k)
    if (bits[k] == '1') value += 1 << (7 - k);
  return 255 - value;
}

std::vector<int> XXX(std::string_view row) {
  std::vector<int> bytes;
  bytes.reserve(kRowBytes);
  for (std::size_t i = 0; i < kRowBytes; ++i) {
    const std::size_t at = i * 8;
    // A part past the row's end gives 255, an all-white byte.
    bytes.push_back(YYY(at < row.size() ? row.substr(at, 8) : std::string_view()));
  }
  return bytes;
}

std::string DecHex(long number) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low byte counts: 255 and -1 both give FF, and 10 gives 0A.
  const auto byte = static_cast<unsigned>(number) & 0xFFu;
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

void ArToAr(std::vector<std::string>& target, const std::vector<int>& bytes, int count, std::string_view mode) {
  std::string row;
  // With BMP each byte becomes one raw character; otherwise it becomes two hex digits, so an RTF
  // row is 32 characters long.
  for (const int byte : bytes) row += mode == "BMP" ? std::string(1, static_cast<char>(byte)) : DecHex(byte);
  for (int i = 0; i < count; ++i) target.push_back(row);
}

os::Status HeaderBmp(os::File& file, int width, int height) {
  std::string header(kBmpHeaderSize, '\0');
  header[0] = 'B';
  header[1] = 'M';
  // BMP fields: file size at 2, pixel offset at 10, info size 40 at 14, width and height at 18 and
  // 22, one plane and one bit per pixel at 26 and 28, and image size 16*32 = 512 at 34; 62 + 512
  // makes the 574 bytes.
  PutLittleEndian(header, 2, kBarcodeBmpSize, 4);
  PutLittleEndian(header, 10, kBmpHeaderSize, 4);
  PutLittleEndian(header, 14, 40, 4);
  PutLittleEndian(header, 18, static_cast<std::uint32_t>(width) & 0xFF, 4);
  PutLittleEndian(header, 22, static_cast<std::uint32_t>(height) & 0xFF, 4);
  PutLittleEndian(header, 26, 1, 2);
  PutLittleEndian(header, 28, 1, 2);
  PutLittleEndian(header, 34, kRowBytes * kBarcodeHeight, 4);
  // Palette entry 0 black (bytes 54..57 stay 0), entry 1 white.
  PutLittleEndian(header, 58, 0xFFFFFF, 4);
  return file.WriteAt(0, header);
}

std::vector<std::string> BarToBmp(std::string_view code, std::string_view file, long scaleX, long scaleY) {
  const bool bmp = !file.empty();
  const std::string mode = bmp ? "BMP" : "RTF";
  const std::string digits = DrawnDigits(code);
  const bool ean13 = digits.size() == 13;
  // The EAN-13 text is 7+5+42+7+42 = 103 columns, set 8 from the left; the EAN-8 text is 28+3+28 =
  // 59 columns, set 20 from the left.
  const std::string text = ean13 ? digits.substr(0, 1) + "," + digits.substr(1, 6) + ";" + digits.substr(7)
                                 : digits.substr(0, 4) + ":" + digits.substr(4);
  const std::size_t textMargin = ean13 ? 8 : 20;

  const std::string modules = CodToStr(digits);
  // The three bar rows hold the full bars, then only the guard bars with the data blanked, then
  // only the start and end guards with the centre guard turned white.
  const std::string barRow = PictureRow(kQuietZone, ExpandGuards(modules, "01010"));
  const std::string guardRow = PictureRow(kQuietZone, ExpandGuards(WithoutDataBars(modules), "01010"));
  const std::string endGuardRow = PictureRow(kQuietZone, ExpandGuards(WithoutDataBars(modules), "00000"));
  const std::vector<std::string> textRows = NumToAr(text);
  const std::vector<int> white(kRowBytes, 255);

  // Bottom row first, as a BMP file holds them.
  std::vector<std::string> rows;
  // 2 white rows + 7 text rows + 1 + 2 + 16 bar rows + 4 white rows = 32, the picture's height.
  ArToAr(rows, white, 2, mode);
  for (auto row = textRows.rbegin(); row != textRows.rend(); ++row) ArToAr(rows, XXX(PictureRow(textMargin, *row)), 1, mode);
  ArToAr(rows, XXX(endGuardRow), 1, mode);
  ArToAr(rows, XXX(guardRow), 2, mode);
  ArToAr(rows, XXX(barRow), 16, mode);
  ArToAr(rows, white, 4, mode);

  if (bmp) {
    auto created = os::File::Create(file, os::Creation::kAlways);
    if (created && HeaderBmp(*created, kBarcodeWidth, kBarcodeHeight)) {
      std::string pixels;
      for (const std::string& row : rows) pixels += row;
      (void)created->WriteAt(kBmpHeaderSize, pixels);
    }
    return {};
  }
  std::vector<std::string> lines;
  lines.push_back("{\\pict\\wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes16\\picw128\\pich32\\picscalex" +
                  std::to_string(scaleX) + "\\picscaley" + std::to_string(scaleY) +
                  "\\picwgoal1920\\pichgoal480");
  // The RTF lines take the rows in reverse order, top row first, between the picture header and
  // the closing brace.
  lines.insert(lines.end(), rows.rbegin(), rows.rend());
  lines.push_back("}");
  lines.push_back("\\par");
  return lines;
}

std::string BinToBar(std::string_view modules) {
  // Two printer columns per module: 67 modules give 134 columns, sent as the bytes 134 and 0, low
  // byte first.
  const std::size_t columns = modules.size() * 2;
  std::string command = "\x1B" "L";
  command += static_cast<char>(columns & 0xFF);
  command += static_cast<char>((columns >> 8) & 0xFF);
  for (const char module : modules) command += module == '1' ? std::string("\xFF\xFF") : std::string(2, '\0');
  return command;
}

std::string ConvChar(std::string_view text) {
  std::string out(text);
  out = rt::StrTran(out, "\x85", "à"_a);
  out = rt::StrTran(out, "\x8A", "è"_a);
  out = rt::StrTran(out, "\x82", "é"_a);
  out = rt::StrTran(out, "\x8D", "ì"_a);
  out = rt::StrTran(out, "\x95", "ò"_a);
  out = rt::StrTran(out, "\x97", "ù"_a);
  return out;
}

}  // namespace tessaral

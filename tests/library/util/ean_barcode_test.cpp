// EAN barcodes: module strings, the picture as a BMP file and as RTF lines,
// the printer command and the little helpers.
#include "library/util/ean_barcode.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>

#include "platform/os/file.h"
#include "platform/runtime/text.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace tl = tessaral;

// The right-hand number set C of the EAN/UPC standard; set A is its
// complement and set B its reverse.
const char* const kSetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
// The sets of the left half of an EAN-13 code by its first digit.
const char* const kParity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                 "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

std::string Complement(std::string bits) {
  for (char& c : bits) c = c == '1' ? '0' : '1';
  return bits;
}
std::string Reversed(std::string bits) { return {bits.rbegin(), bits.rend()}; }

// The digit whose pattern in a set is the given one; -1 when none is.
int DigitOf(const std::string& pattern, char set) {
  for (int d = 0; d < 10; ++d) {
    const std::string c = kSetC[d];
    const std::string candidate = set == 'C' ? c : set == 'A' ? Complement(c) : Reversed(c);
    if (candidate == pattern) return d;
  }
  return -1;
}

// The check digit of the standard: weights 3 and 1 from the right.
int CheckDigit(const std::string& digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;
    sum += (digits[i] - '0') * weight;
  }
  return (10 - sum % 10) % 10;
}

// Reads the digits back from the modules of a bar row ("101", data, "01010",
// data, "101"); the empty text when a guard or pattern is wrong.
std::string Decode(const std::string& modules) {
  const std::size_t half = (modules.size() - 3 - 5 - 3) / 2;
  if (modules.substr(0, 3) != "101" || modules.substr(3 + half, 5) != "01010" ||
      modules.substr(modules.size() - 3) != "101")
    return {};
  const std::size_t count = half / 7;
  std::string left, parity;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string pattern = modules.substr(3 + 7 * i, 7);
    const int a = DigitOf(pattern, 'A');
    const int b = DigitOf(pattern, 'B');
    if (a < 0 && b < 0) return {};
    left += static_cast<char>('0' + (a >= 0 ? a : b));
    parity += a >= 0 ? 'A' : 'B';
  }
  std::string right;
  for (std::size_t i = 0; i < count; ++i) {
    const int c = DigitOf(modules.substr(3 + half + 5 + 7 * i, 7), 'C');
    if (c < 0) return {};
    right += static_cast<char>('0' + c);
  }
  if (count == 4) return parity == "AAAA" ? left + right : std::string();
  for (int first = 0; first < 10; ++first)
    if (parity == kParity[first]) return std::to_string(first) + left + right;
  return {};
}

std::string Expanded(const std::string& modules) {
  std::string out;
  for (char c : modules) out += c == 'A' ? "101" : c == 'B' ? "01010" : std::string(1, c);
  return out;
}

TEST(EanModulesTest, KnownCodesEncodeAndDecodeWithValidCheckDigits) {
  // Published EAN codes, check digit included.
  for (const std::string code : {"4006381333931", "5901234123457", "96385074", "0012345678905", "9780201379624"}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(CheckDigit(code.substr(0, code.size() - 1)), code.back() - '0');
    const std::string modules = tl::CodToStr(code);
    const std::string bars = Expanded(modules);
    EXPECT_EQ(bars.size(), code.size() == 13 ? 95u : 67u);
    EXPECT_EQ(Decode(bars), code);
  }
  // 9638 in set A, 5074 in set C.
  EXPECT_EQ(tl::CodToStr("96385074"), "A" "0001011" "0101111" "0111101" "0110111"
                                      "B" "1001110" "1110010" "1000100" "1011100" "A");
  // First digit 4: the sets A B A A B B for 006381, then 333931 in set C.
  EXPECT_EQ(tl::CodToStr(" 4006381333931 "), "A" "0001101" "0100111" "0101111" "0111101" "0001001" "0110011"
                                              "B" "1000010" "1000010" "1000010" "1110100" "1000010" "1100110" "A");
}

TEST(EanModulesTest, TheFirstDigitChoosesTheSetsOfTheLeftHalf) {
  // The left half of "d000000000000" shows the sets digit d chooses.
  const std::string a0 = tl::DaiCode(1, "_A");
  const std::string b0 = tl::DaiCode(1, "_B");
  for (int first = 0; first < 10; ++first) {
    const std::string modules = tl::CodToStr(std::to_string(first) + "000000000000");
    std::string left;
    for (char set : std::string(kParity[first])) left += set == 'A' ? a0 : b0;
    EXPECT_EQ(modules.substr(1, 42), left) << first;
  }
}

TEST(EanModulesTest, DaiCodeTable) {
  EXPECT_EQ(tl::DaiCode(1, "_A"), "0001101");
  EXPECT_EQ(tl::DaiCode(1, "_B"), "0100111");
  EXPECT_EQ(tl::DaiCode(1, "_C"), "1110010");
  EXPECT_EQ(tl::DaiCode(10, "_A"), "0001011");
  EXPECT_EQ(tl::DaiCode(10, "_B"), "0010111");
  EXPECT_EQ(tl::DaiCode(10, "_C"), "1110100");
  for (int row = 1; row <= 10; ++row) {
    EXPECT_EQ(tl::DaiCode(row, "_A"), Complement(kSetC[row - 1])) << row;
    EXPECT_EQ(tl::DaiCode(row, "_B"), Reversed(kSetC[row - 1])) << row;
    EXPECT_EQ(tl::DaiCode(row, "_C"), kSetC[row - 1]) << row;
    EXPECT_EQ(tl::DaiCode(row, "_D"), "101");
    EXPECT_EQ(tl::DaiCode(row, "_E"), "01010");
    EXPECT_EQ(tl::DaiCode(row, "_F"), "010101");
  }
  // Outside the table: nothing, never a crash.
  EXPECT_EQ(tl::DaiCode(0, "_A"), "");
  EXPECT_EQ(tl::DaiCode(11, "_A"), "");
  EXPECT_EQ(tl::DaiCode(1, "_G"), "");
  EXPECT_EQ(tl::CodToStr("12x45678"), "A" "0011001" "0010011" "0100011" "B" "1001110" "1010000" "1000100" "1001000" "A");
}

class BarcodePictureTest : public testing::Test {
 protected:
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string Win(const std::string& name) const { return qvtest::Win(Native(name)); }

  // The picture of a code read back from its BMP file.
  QImage Picture(const std::string& code) {
    EXPECT_TRUE(tl::BarToBmp(code, Win("bar.bmp")).empty());
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(Native("bar.bmp")), "BMP"));
    return image;
  }

  static bool Black(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }

  // One row of the picture as "1" (black) and "0" (white).
  static std::string RowText(const QImage& image, int y, int from = 0, int count = tl::kBarcodeWidth) {
    std::string row;
    for (int x = from; x < from + count; ++x) row += Black(image, x, y) ? '1' : '0';
    return row;
  }

  qvtest::TempDir dir_;
};

TEST_F(BarcodePictureTest, TheBmpFileHasItsHeaderFieldsAndPalette) {
  EXPECT_TRUE(tl::BarToBmp("4006381333931", Win("bar.bmp")).empty());
  const std::string bytes = qvtest::ReadNative(Native("bar.bmp"));
  ASSERT_EQ(bytes.size(), tl::kBarcodeBmpSize);
  auto at = [&bytes](std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(bytes[offset + i]);
    return value;
  };
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  const std::pair<std::size_t, std::pair<int, std::uint32_t>> fields[] = {
      {2, {4, 574}}, {6, {4, 0}},   {10, {4, 62}}, {14, {4, 40}}, {18, {4, 128}}, {22, {4, 32}},
      {26, {2, 1}},  {28, {2, 1}},  {30, {4, 0}},  {34, {4, 512}}, {38, {4, 0}},  {42, {4, 0}},
      {46, {4, 0}},  {50, {4, 0}},  {54, {4, 0}},  {58, {4, 0xFFFFFF}}};
  for (const auto& [offset, field] : fields) EXPECT_EQ(at(offset, field.first), field.second) << offset;
  // The bottom row comes first in the file and is white.
  EXPECT_EQ(bytes.substr(62, 16), std::string(16, '\xFF'));
}

TEST_F(BarcodePictureTest, AnEan13PictureShowsBarsGuardsAndDigits) {
  const QImage image = Picture("4006381333931");
  ASSERT_EQ(image.width(), 128);
  ASSERT_EQ(image.height(), 32);
  const std::string white(128, '0');
  for (const int y : {0, 1, 2, 3, 30, 31}) EXPECT_EQ(RowText(image, y), white) << y;

  // Bar rows: the quiet zone, then the 95 modules, white to the end.
  const std::string modules = Expanded(tl::CodToStr("4006381333931"));
  for (int y = 4; y < 20; ++y) {
    EXPECT_EQ(RowText(image, y, 0, 16), std::string(16, '0')) << y;
    EXPECT_EQ(RowText(image, y, 16, 95), modules) << y;
    EXPECT_EQ(RowText(image, y, 111, 17), std::string(17, '0')) << y;
  }
  EXPECT_EQ(Decode(RowText(image, 10, 16, 95)), "4006381333931");

  // Guard rows: only the three guards; the row below them only the outer two.
  const std::string guards = "101" + std::string(42, '0') + "01010" + std::string(42, '0') + "101";
  EXPECT_EQ(RowText(image, 20, 16, 95), guards);
  EXPECT_EQ(RowText(image, 21, 16, 95), guards);
  EXPECT_EQ(RowText(image, 22, 16, 95), "101" + std::string(89, '0') + "101");

  // Digits "4,006381;333931" from column 8: the first row of "4", the comma's
  // five white columns, the first row of "0".
  EXPECT_EQ(RowText(image, 23, 0, 27), std::string(8, '0') + "0001100" + "00000" + "0111000");
  // The last text row of "4" and of "0".
  EXPECT_EQ(RowText(image, 29, 8, 19), "0111110" "00000" "0111000");
}

TEST_F(BarcodePictureTest, SmallValuesAreDrawnAsEan8WithLeadingZeros) {
  const QImage ean8 = Picture("96385074");
  EXPECT_EQ(Decode(RowText(ean8, 4, 16, 67)), "96385074");
  EXPECT_EQ(RowText(ean8, 4, 83, 45), std::string(45, '0'));
  // "9638:5074" after a margin of 20 columns: first row of "9".
  EXPECT_EQ(RowText(ean8, 23, 0, 27), std::string(20, '0') + "0111100");

  // The same picture for a code given shorter, and the last EAN-8 value.
  EXPECT_EQ(tl::BarToBmp("123"), tl::BarToBmp("00000123"));
  EXPECT_EQ(Decode(RowText(Picture("99999999"), 4, 16, 67)), "99999999");
  // One more is drawn as EAN-13 with its value in 13 digits.
  EXPECT_EQ(Decode(RowText(Picture("100000000"), 4, 16, 95)), "0000100000000");
}

TEST_F(BarcodePictureTest, RtfLinesHoldTheRowsTopFirstAndTheScales) {
  const std::vector<std::string> lines = tl::BarToBmp("5901234123457", "", 50, 200);
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0],
            "{\\pict\\wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes16\\picw128\\pich32\\picscalex50"
            "\\picscaley200\\picwgoal1920\\pichgoal480");
  EXPECT_EQ(lines[33], "}");
  EXPECT_EQ(lines[34], "\\par");
  EXPECT_NE(tl::BarToBmp("5901234123457")[0].find("\\picscalex100\\picscaley100\\"), std::string::npos);

  // Row by row the same bytes as the BMP file, which holds them bottom first.
  tl::BarToBmp("5901234123457", Win("bar.bmp"));
  const std::string bytes = qvtest::ReadNative(Native("bar.bmp"));
  ASSERT_EQ(bytes.size(), tl::kBarcodeBmpSize);
  for (int row = 0; row < 32; ++row) {
    std::string hex;
    for (int i = 0; i < 16; ++i) hex += tl::DecHex(static_cast<unsigned char>(bytes[62 + (31 - row) * 16 + i]));
    EXPECT_EQ(lines[1 + row], hex) << row;
  }
  EXPECT_EQ(lines[1], std::string(32, 'F'));
}

TEST_F(BarcodePictureTest, AFileThatCannotBeCreatedLeavesNothing) {
  EXPECT_TRUE(tl::BarToBmp("96385074", Win("fehlt/bar.bmp")).empty());
  EXPECT_FALSE(std::filesystem::exists(Native("fehlt")));
}

TEST(BarcodeHelpersTest, BitsBytesAndHexadecimalDigits) {
  const std::pair<std::string, int> bits[] = {{"00000000", 255}, {"11111111", 0}, {"10000000", 127},
                                              {"00000001", 254}, {"1", 127},        {"", 255},
                                              {"0101", 175},     {"111111111", 0}};
  for (const auto& [text, value] : bits) EXPECT_EQ(tl::YYY(text), value) << text;

  const std::pair<long, std::string> hex[] = {{0, "00"}, {255, "FF"}, {10, "0A"}, {171, "AB"}, {256, "00"}, {0x1234, "34"}};
  for (const auto& [number, text] : hex) EXPECT_EQ(tl::DecHex(number), text) << number;

  const std::vector<int> bytes = tl::XXX(std::string(8, '1') + std::string(112, '0') + "10000000");
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes.front(), 0);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(bytes.back(), 127);
  EXPECT_EQ(tl::XXX("1"), (std::vector<int>{127, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255}));

  std::vector<std::string> rows{"alt"};
  tl::ArToAr(rows, {0, 10, 255}, 2, "BMP");
  tl::ArToAr(rows, {0, 10, 255}, 1, "RTF");
  tl::ArToAr(rows, {1}, 0, "BMP");
  EXPECT_EQ(rows, (std::vector<std::string>{"alt", std::string("\x00\x0A\xFF", 3), std::string("\x00\x0A\xFF", 3),
                                            "000AFF"}));
}

TEST(BarcodeHelpersTest, TheDigitFontAndItsSpacers) {
  const std::vector<std::string> rows = tl::NumToAr("1.,;:x8");
  ASSERT_EQ(rows.size(), 7u);
  // "1" (7), "." (2), "," (5), ";" (7), ":" (3), "x" (nothing), "8" (7).
  EXPECT_EQ(rows[0], "0011000" "00" "00000" "0000000" "000" "0111000");
  EXPECT_EQ(rows[6], "1111100" "11" "00000" "0000000" "000" "0111000");
  for (const std::string& row : rows) EXPECT_EQ(row.size(), 31u);
  EXPECT_EQ(tl::NumToAr(""), std::vector<std::string>(7));
}

TEST(BarcodeHelpersTest, ThePrinterCommandFiresAllNeedlesForABar) {
  EXPECT_EQ(tl::BinToBar("101"), std::string("\x1BL\x06\x00\xFF\xFF\x00\x00\xFF\xFF", 10));
  EXPECT_EQ(tl::BinToBar(""), std::string("\x1BL\x00\x00", 4));
  // Any character other than "1" is a space.
  EXPECT_EQ(tl::BinToBar("1A"), std::string("\x1BL\x04\x00\xFF\xFF\x00\x00", 8));
  // A command for 127 modules and beyond: the count fills both bytes.
  const std::string full = tl::BinToBar(Expanded(tl::CodToStr("4006381333931")) + std::string(40, '0'));
  EXPECT_EQ(full.substr(0, 4), std::string("\x1BL\x0E\x01", 4));  // 2 x 135 = 270
  EXPECT_EQ(full.size(), 4u + 270u);
}

TEST(BarcodeHelpersTest, ConvCharTurnsSixOemLettersIntoAnsi) {
  EXPECT_EQ(tl::ConvChar("\x85\x8A\x82\x8D\x95\x97"), "àèéìòù"_a);
  EXPECT_EQ(tl::ConvChar("Caff\x82 \x85 la carte"), "Caffé à la carte"_a);
  // Other OEM codes and plain text stay as they are.
  const std::string other = "Stra\xE1" "e \x84\x94\x81 abc";
  EXPECT_EQ(tl::ConvChar(other), other);
  EXPECT_EQ(tl::ConvChar(""), "");
}

}  // namespace

#pragma once
// Number and string forms of the PDF writer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quorvell {

// The number the way PDF expects it: rounded to `decimals` places, a point
// as decimal separator, trailing zeros and a trailing point removed
// (2.834645669 with 6 gives 2.834646, 20 with 4 gives 20). Any magnitude is
// written in full; the text never depends on the C locale.
std::string FMTREAL_(double value, int decimals);

// An ordinate as the content stream writes it, negated: 20 gives "-20".
// A negative value gives its positive form ("5" for -5), never "--5".
std::string PdfNegated(double value, int decimals);

// A line of the content stream as it is built: operators, numbers and text
// written straight into one buffer, which keeps its room from line to line,
// so that a line costs no allocation and no number passes through a string
// of its own. A table writes the same numbers over and over (its column
// edges and each line's ordinates in every cell): the line keeps the texts
// of the numbers it wrote last and copies them when they come again.
class PdfLine {
 public:
  void Clear() { size_ = 0; }
  std::string_view View() const { return {bytes_.data(), size_}; }

  PdfLine& operator<<(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  PdfLine& operator<<(char c) {
    *Room(1) = c;
    ++size_;
    return *this;
  }
  // A number as FMTREAL_ writes it.
  PdfLine& Real(double value, int decimals) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const RecentNumber& recent = recent_[RecentSlot(bits, decimals)];
    if (recent.size == 0 || recent.bits != bits || recent.decimals != decimals) return NewNumber(value, decimals);
    std::memcpy(Room(sizeof recent.text), recent.text, sizeof recent.text);
    size_ += recent.size;
    return *this;
  }
  // An ordinate, negated as PdfNegated writes it.
  PdfLine& Negated(double value, int decimals) {
    if (value < 0) return Real(-value, decimals);
    return (*this << '-').Real(value, decimals);
  }
  // A point or a size as "x -y", four decimals each, as lines, rectangles
  // and cell frames take them.
  PdfLine& Point(double x, double y) {
    Real(x, 4) << ' ';
    return Negated(y, 4);
  }
  // The text inside a PDF string literal: a backslash before every
  // backslash and parenthesis.
  PdfLine& Escaped(std::string_view text);

 private:
  // The write position with room for `more` bytes after it.
  char* Room(std::size_t more) {
    if (bytes_.size() - size_ < more) Grow(more);
    return bytes_.data() + size_;
  }
  void Grow(std::size_t more);

  // The text of a number Real wrote, for the same value at the same places.
  struct RecentNumber {
    std::uint64_t bits = 0;
    int decimals = 0;
    std::uint8_t size = 0;  // 0: empty
    char text[19] = {};
  };
  static constexpr int kRecentBits = 6;
  static constexpr std::size_t kRecentNumbers = std::size_t{1} << kRecentBits;
  // The slot of a number: its bits and places mixed, so that nearby values
  // fall apart.
  static std::size_t RecentSlot(std::uint64_t bits, int decimals) {
    return static_cast<std::size_t>(((bits ^ static_cast<std::uint64_t>(decimals)) * 0x9E3779B97F4A7C15ULL) >>
                                    (64 - kRecentBits));
  }
  // Real for a number not among the recent ones: formats it and keeps it.
  PdfLine& NewNumber(double value, int decimals);

  std::vector<char> bytes_;
  std::size_t size_ = 0;
  std::array<RecentNumber, kRecentNumbers> recent_{};
};

// A text of the document information as a complete PDF string token. Text
// whose every character PDFDocEncoding can spell is written as a literal
// "(...)" in that encoding (Windows-1252 bytes 0x80-0x9F moved to their
// PDFDocEncoding codes, the escaping of ESCAPE_); any other text as a
// UTF-16BE hex string with a byte-order mark.
std::string PdfInfoString(std::string_view text);

}  // namespace quorvell

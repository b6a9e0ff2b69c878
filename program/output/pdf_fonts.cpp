// The PDF writer's font lists: the fourteen standard fonts by key, the fonts
// used in the document in order of first use, and text widths measured with
// a used font's character widths.

#include "platform/runtime/strings.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

void QVPDF::ADDFONT_(std::string_view key, std::string_view name) {
  const std::string upper = rt::Upper(key);
  for (PdfCoreFont& font : ACOREFONTS_) {
    if (font.key == upper) {
      font.name = std::string(name);
      return;
    }
  }
  ACOREFONTS_.push_back({upper, std::string(name)});
}

int QVPDF::FINDFONT_(std::string_view key) const {
  const std::string upper = rt::Upper(key);
  for (std::size_t i = 0; i < ACOREFONTS_.size(); ++i)
    if (ACOREFONTS_[i].key == upper) return static_cast<int>(i) + 1;
  return 0;
}

int QVPDF::FONTINDEX_(std::string_view name, bool& added) {
  added = false;
  const std::string upper = rt::Upper(name);
  for (std::size_t i = 0; i < AFONTS_.size(); ++i)
    if (rt::Upper(AFONTS_[i].name) == upper) return static_cast<int>(i) + 1;
  const int number = static_cast<int>(AFONTS_.size()) + 1;
  AFONTS_.push_back({std::string(name), number, std::nullopt});
  added = true;
  return number;
}

double QVPDF::GETSTRINGWIDTH(std::string_view text) {
  const int row = FINDFONT_(CFONTFAMILY_ + CFONTSTYLE_);
  if (CFONTFAMILY_.empty() || row == 0) return 0;
  bool added = false;
  const int number = FONTINDEX_(ACOREFONTS_[static_cast<std::size_t>(row) - 1].name, added);
  if (!AFONTS_[static_cast<std::size_t>(number) - 1].widths) return 0;
  return PDFSTRINGWIDTH_(text, number);
}

double QVPDF::PDFSTRINGWIDTH_(std::string_view text, int fontNumber) const {
  if (text.empty() || fontNumber < 1 || fontNumber > static_cast<int>(AFONTS_.size())) return 0;
  const auto& widths = AFONTS_[static_cast<std::size_t>(fontNumber) - 1].widths;
  if (!widths) return 0;
  long long sum = 0;
  for (char c : text) sum += (*widths)[static_cast<unsigned char>(c)];
  return static_cast<double>(sum) * NFONTSIZE_ / 1000;
}

}  // namespace quorvell

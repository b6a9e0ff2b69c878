#pragma once
// The product texts of the application that are settings rather than
// program text: the web address of a free PDF reader named in the help
// hint, and the rights texts of the about box (its author line, contact
// line and the first year of the rights notice).

#include <string>

namespace quorvell {

struct ProductSettings {
  std::string PdfReaderUrl;  // the download page named by the help hint
  std::string AuthorLine;    // the owner of the software and its rights
  std::string ContactLine;   // how to reach the author
  int FirstYear = 0;         // the first year of the rights notice
};

// The settings in force (Windows-1252 text).
const ProductSettings& GetProductSettings();

// Puts other settings in force for the lifetime of this object.
class ScopedProductSettings {
 public:
  explicit ScopedProductSettings(ProductSettings settings);
  ~ScopedProductSettings();
  ScopedProductSettings(const ScopedProductSettings&) = delete;
  ScopedProductSettings& operator=(const ScopedProductSettings&) = delete;

 private:
  ProductSettings previous_;
};

}  // namespace quorvell

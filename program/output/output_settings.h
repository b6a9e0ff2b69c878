#pragma once
// The product texts the three document writers (HTML, PDF, RTF) put into
// their documents, kept in one place: the author line of the document
// information, the site name, keywords and description of the HTML head
// block, and an optional closing line under the statement.

#include <string>

namespace quorvell {

struct OutputSettings {
  std::string AuthorLine;
  std::string SiteName;
  std::string HtmlKeywords;
  std::string HtmlDescription;
  std::string ClosingNotice;  // empty: no closing line
};

// The settings in force (Windows-1252 text).
const OutputSettings& GetOutputSettings();

// Puts other settings in force for the lifetime of this object.
class ScopedOutputSettings {
 public:
  explicit ScopedOutputSettings(OutputSettings settings);
  ~ScopedOutputSettings();
  ScopedOutputSettings(const ScopedOutputSettings&) = delete;
  ScopedOutputSettings& operator=(const ScopedOutputSettings&) = delete;

 private:
  OutputSettings previous_;
};

}  // namespace quorvell

#pragma once
// Plain text made safe for HTML markup. The HTML writer passes every text it
// is given unchanged, markup included; text that is not markup (settings,
// references, table cells) goes through these first.

#include <string>
#include <string_view>

namespace quorvell {

// "&", "<" and ">" as the entities &amp;, &lt; and &gt;; every other byte
// unchanged. For text between tags.
std::string EscapeHtmlText(std::string_view text);

// As EscapeHtmlText, and the quotation mark as &quot;. For a value inside a
// quoted attribute.
std::string EscapeHtmlAttribute(std::string_view text);

}  // namespace quorvell

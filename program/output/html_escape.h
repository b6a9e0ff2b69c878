#pragma once
// Plain text made safe for HTML markup. The HTML writer passes every text it
// is given unchanged, markup included; text that is not markup (settings,
// references, table cells) goes through these first.

#include "library/util/text_conversion.h"

namespace quorvell {

using tessaral::DataMarkup;
using tessaral::EscapeHtmlAttribute;
using tessaral::EscapeHtmlText;

}  // namespace quorvell

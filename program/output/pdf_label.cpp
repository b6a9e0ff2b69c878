#include "program/output/pdf_label.h"

namespace quorvell {

PDFLABEL::PDFLABEL()
    : AFONT{{"Arial", "", 10}, {"Arial", "", 20}, {"Arial", "", 32}, {"Arial", "", 10}, {"Arial", "", 8}} {}

}  // namespace quorvell

#include "program/calc/base_rate_area.h"

#include "program/calc/claim_layout.h"
#include "program/calc/record_io.h"

namespace quorvell {

BaseRateArea::BaseRateArea() : area_(CalcArea(kAliasBaseRates)) {}

platform::runtime::Date BaseRateArea::BZVON() const {
  return Eof() ? platform::runtime::Date() : area_.FieldGet("BZVON").AsDate();
}

double BaseRateArea::BZSATZ() const { return Eof() ? 0.0 : area_.FieldGet("BZSATZ").AsNumber(); }

}  // namespace quorvell

#pragma once
// The table the DBF benchmarks work on: twelve fields shaped like a claim
// file, and the values of its record i.

#include <string>

#include "platform/dbf/dbf_structure.h"
#include "platform/runtime/date.h"

namespace qvbench {

inline const platform::dbf::Structure kClaimLayout = {
    {"BNR", 'N', 10, 0},     {"HNR", 'N', 10, 0},     {"BDATUM", 'D', 8, 0},   {"BART", 'C', 5, 0},
    {"BTEXT", 'C', 40, 0},   {"BBETRAG", 'N', 10, 2}, {"HBETRAG", 'N', 10, 2}, {"ZART", 'C', 5, 0},
    {"ZSATZ", 'N', 10, 2},   {"ZVON", 'D', 8, 0},     {"HZINSEN", 'N', 10, 2}, {"CHK", 'L', 1, 0},
};

// Writes the twelve fields of record i through put(field number, value),
// e.g. a table's PutField or a work area's FieldPut.
template <typename Put>
void FillClaimRecord(int i, Put put) {
  namespace rt = platform::runtime;
  put(1, i);
  put(2, i % 17);
  put(3, rt::Date::FromYmd(2020, 1, 1) + i % 1500);
  put(4, "ZS");
  put(5, "Zahlung des Schuldners Nr. " + std::to_string(i));
  put(6, 1234.56 + i);
  put(7, 99.5);
  put(8, "BASIS");
  put(9, 5.0);
  put(10, rt::Date::FromYmd(2021, 3, 1));
  put(11, 12.34);
  put(12, i % 2 == 0);
}

}  // namespace qvbench

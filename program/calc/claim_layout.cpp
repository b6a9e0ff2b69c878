#include "program/calc/claim_layout.h"

#include <string>

namespace quorvell {

namespace dbf = platform::dbf;

const ClaimField* FindClaimField(std::string_view name) {
  for (const ClaimField& f : kClaimFields)
    if (f.name == name) return &f;
  return nullptr;
}

std::vector<std::string_view> MissingClaimFields(const std::function<int(std::string_view name)>& fieldPos) {
  std::vector<std::string_view> missing;
  for (const ClaimField& f : kClaimFields)
    if (fieldPos(f.name) <= 0) missing.push_back(f.name);
  return missing;
}

dbf::Structure ClaimFileStructure() {
  dbf::Structure s;
  s.reserve(kClaimFields.size());
  for (const ClaimField& f : kClaimFields) s.push_back({std::string(f.name), f.type, f.length, f.decimals});
  return s;
}

platform::runtime::Value ClaimFileStructureRows() { return dbf::StructureToRows(ClaimFileStructure()); }

dbf::Structure DeclaredClaimStructure() {
  return {
      {"BNR", 'N', 10, 0},      {"BDATUM", 'D', 8, 0},    {"BBETRAG", 'N', 10, 2}, {"BART", 'C', 5, 0},
      {"HNR", 'N', 10, 0},      {"BTEXT", 'C', 40, 0},    {"HBETRAG", 'N', 10, 2}, {"ZABETRAG", 'N', 10, 2},
      {"HZINSEN", 'N', 10, 2},  {"HZSATZ", 'N', 10, 2},   {"HZVON", 'D', 8, 0},    {"HZBIS", 'D', 8, 0},
      {"KOSTENVZ", 'N', 10, 2}, {"KZINSEN", 'N', 10, 2},  {"KZSATZ", 'N', 10, 2},  {"KZVON", 'D', 8, 0},
      {"KZBIS", 'D', 8, 0},     {"KOSTENUZ", 'N', 10, 2}, {"VONBNR", 'N', 10, 0},  {"NACHBNR", 'N', 10, 0},
      {"ZART", 'C', 5, 0},      {"ZDATUM", 'D', 8, 0},    {"ZSATZ", 'N', 10, 2},   {"TFELD", 'M', 10, 0},
  };
}

platform::runtime::Value DeclaredClaimStructureRows() { return dbf::StructureToRows(DeclaredClaimStructure()); }

dbf::Structure BaseRateStructure() {
  return {{"BZVON", 'D', 8, 0}, {"BZSATZ", 'N', 6, 2}, {"TFELD", 'M', 10, 0}};
}

platform::runtime::Value BaseRateStructureRows() { return dbf::StructureToRows(BaseRateStructure()); }

}  // namespace quorvell

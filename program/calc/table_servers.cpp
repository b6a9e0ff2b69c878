#include "program/calc/table_servers.h"

#include <string>

#include "platform/runtime/app_object.h"
#include "program/calc/claim_layout.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

rt::Value IndexRow(const char* caption, std::string_view field) {
  const std::string name(field);
  return rt::Value(rt::Array{rt::Value(caption), rt::Value(name), rt::Value(name), tessaral::FieldKeyBlock(name)});
}

}  // namespace

DBBASISZINS::DBBASISZINS() {
  SetIndexArray(rt::Value(rt::Array{IndexRow("Vondatum", kBaseRateIndexKey)}));
  Init(rt::Value(rt::AppText("PATHSYS") + "bzins.qvd"));
  if (Used() && !IndexChecked()) BuildMissingIndex();
}

void DBBASISZINS::BuildMissingIndex() {
  const rt::Array& row = *IndexArray()->front().AsArray();
  // Refused when another station builds it at the same moment: the server
  // then goes on without the index, as it would have without this step.
  if (!CreateIndex(rt::Value(IndexFolder() + row[1].AsString()), row[2], row[3], row[4])) return;
  // The new index is open as the only order; open the list as the check
  // finds it, so that the server ends in the state of a complete start.
  ClearIndex();
  SetIndexItems(0);
  IndexCheck();
  IndexOpen();
}

DBFORDERUNG::DBFORDERUNG() {
  SetIndexArray(rt::Value(rt::Array{IndexRow("Buchungsdatum", kClaimIndexKey)}));
  Init(rt::Value(rt::AppText("PATHSYS") + "fggen.qvd"));
  // Declared after the open, so that a missing template stays missing.
  SetFieldArray(DeclaredClaimStructureRows());
}

rt::ClassInfo& DBBASISZINS::StaticClass() {
  static rt::ClassInfo info("DBBASISZINS", &dbShellServer::StaticClass());
  return info;
}

rt::ClassInfo& DBFORDERUNG::StaticClass() {
  static rt::ClassInfo info("DBFORDERUNG", &dbShellServer::StaticClass());
  return info;
}

void RegisterCalcTableServers() {
  rt::ClassRegistry::Register("DBBASISZINS", [](rt::Args) { return std::make_shared<DBBASISZINS>(); });
  rt::ClassRegistry::Register("DBFORDERUNG", [](rt::Args) { return std::make_shared<DBFORDERUNG>(); });
}

}  // namespace quorvell

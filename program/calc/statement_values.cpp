#include "program/calc/statement_values.h"

#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/numbers.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

double AppAmount(rt::Symbol property) {
  auto value = rt::AppGet(property);
  return value ? value->AsNumber() : 0.0;
}

}  // namespace

std::string GETCGESFOR() { return rt::NumberText(AppAmount("GBETRAG")); }
std::string GETCTAGZIN() { return rt::NumberText(AppAmount("TZINSEN")); }
double GETUEBZAH() { return AppAmount("UBETRAG"); }
std::string GETCUEBZAH() { return rt::NumberText(AppAmount("UBETRAG")); }

std::string GETAKV() { return GETFRM(rt::AppText("PATHSYS") + "akv.txt"); }

std::string GETFRM(const std::string& path) {
  auto content = platform::os::ReadWholeFile(path);
  return content ? *content : std::string();
}

int GETTZSATZ() { return 0; }

std::string FinalBalancePrincipalText(const std::optional<BUCHG>& lastRow) {
  if (!lastRow || !lastRow->ISSYENDS()) return {};
  return rt::NumberText(lastRow->NHBETRAG_);
}

}  // namespace quorvell

#include "program/calc/statement_values.h"

#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/numbers.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/claim_layout.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

double AppAmount(rt::Symbol property) {
  auto value = rt::AppGet(property);
  return value ? value->AsNumber() : 0.0;
}

// The posting date of the claim file's first or last row; the table goes
// back to the record it stood on.
Date EdgePostingDate(bool last) {
  platform::dbf::WorkArea& claims = CalcArea(kAliasClaimFile);
  const std::uint32_t recno = claims.RecNo();
  if (last)
    claims.GoBottom();
  else
    claims.GoTop();
  const Date date = claims.FieldGet("BDATUM").AsDate();
  claims.GoTo(recno);
  return date;
}

}  // namespace

Date GETLABDATE() { return EdgePostingDate(true); }
Date GETFIBDATE() { return EdgePostingDate(false); }
std::string GETCLABDATE() { return rt::DToC(GETLABDATE()); }
std::string GETCFIBDATE() { return rt::DToC(GETFIBDATE()); }

std::string GETCHFSAL() {
  // Under DBFCDX the statement table's index is its structural bag, open
  // with the table since FOBE_OPEN: asked for without indexes, SY_SELECT
  // would close the table. Asked for as FOBE_OPEN left it, it stays open.
  SY_SELECT(kAliasStatement, false, SY_INDEXEXT() == ".cdx");
  platform::dbf::WorkArea& statement = CalcArea(kAliasStatement);
  statement.GoTop();
  if (statement.LastRec() == 0) return {};
  return FinalBalancePrincipalText(TM_GETLBG());
}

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

#pragma once
// Results of a calculation run and fixed texts for the statement document.
// The results are the application object's GBETRAG (total claim), TZINSEN
// (one day's interest after the calculation date) and UBETRAG (overpayment
// no claim took); the getters read whatever the object holds (the last run
// that set them, or 0). Number texts have two decimals, the decimal comma,
// no thousands separator and no blanks.
//
// The getters over the work areas of a run read the first and last posting
// date of "Sy_Fggen" and the principal of the final balance of "Tm_Fggen";
// FinalBalancePrincipalText is the core of the latter.

#include <optional>
#include <string>

#include "program/calc/buchg.h"

namespace quorvell {

std::string GETCGESFOR();  // GBETRAG as number text
std::string GETCTAGZIN();  // TZINSEN as number text
double GETUEBZAH();        // UBETRAG as a number
std::string GETCUEBZAH();  // UBETRAG as number text
// The closing text of every statement: the whole of akv.txt in the system
// folder (PATHSYS), line ends included; the empty text when it cannot be
// read.
std::string GETAKV();
// The whole content of a file; the empty text when it cannot be read.
std::string GETFRM(const std::string& path);
int GETTZSATZ();  // always 0

// The posting date of the last (first) posting of "Sy_Fggen" in posting-
// date order: the latest (earliest) date of the claim file; the empty date
// for an empty claim file. The table keeps its position.
Date GETLABDATE();
Date GETFIBDATE();
// The same as date texts.
std::string GETCLABDATE();
std::string GETCFIBDATE();
// The principal of the final balance of "Tm_Fggen" as number text when its
// last row is a final balance; else (an empty table, a run cancelled before
// its end) the empty text. Leaves the statement table on its first row.
std::string GETCHFSAL();

// The principal of the final balance as number text when the statement
// table's last row (nullopt: the table is empty) is a final-balance row;
// else the empty text.
std::string FinalBalancePrincipalText(const std::optional<BUCHG>& lastRow);

}  // namespace quorvell

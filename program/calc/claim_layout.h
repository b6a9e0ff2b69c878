#pragma once
// The claim file, the statement table and the base-rate table as data: the
// fields of a claim file in the order of the posting record, the codes of
// the posting-type field, the aliases and index keys of a calculation run,
// and the structure arrays from which the table engine creates the tables.
//
// Two layouts of the claim file stand side by side:
//  - the template layout: the 39 fields of every claim file, as the shipped
//    template FGGEN.QVD holds them. The statement table is a copy of the
//    claim file, so it has the same fields.
//  - the declared layout: the older 24-field structure of the claim-template
//    table class, which lacks 17 fields the calculation needs (so no claim
//    file is ever created from it) and holds two it never uses (ZDATUM and
//    the memo TFELD).
// The template differs from the declared widths in two places:
//  - every amount and rate field is N 13.2 instead of N 10.2: the entry
//    check accepts amounts up to 999,999,999, which N 10.2 cannot hold
//    (its largest value is 9,999,999.99), and an amount too wide for its
//    field must never be stored cut. Claim files with N 10.2 fields still
//    work: the engine reads any width;
//  - BTEXT is C 50 instead of C 40: the one-line text of a claim item with
//    a margin of ten points or more over the base rate and a four-letter
//    type ("PFÜB zzgl. 10,00 % über BAZ ab 01.03.2023") has 41 characters,
//    and a statement line must not lose the last digit of its date.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"
#include "platform/runtime/value.h"

namespace quorvell {

// The type a field's value has in the posting record.
enum class RecordType { Unsigned32, Signed32, Float, Date, Text, Logical };

struct ClaimField {
  std::string_view name;
  char type;     // the template's field type: N, D, C or L
  int length;    // the template's width
  int decimals;  // the template's decimals
  // The width the declared structure gives the field; 0 when the declared
  // structure lacks it.
  int declaredLength;
  int declaredDecimals;
  RecordType recordType;
};

// The 39 fields of a claim file (and of the statement table), in the order
// of the posting record, which is also the template's physical order.
inline constexpr std::array<ClaimField, 39> kClaimFields = {{
    {"BNR", 'N', 10, 0, 10, 0, RecordType::Unsigned32},
    {"VONBNR", 'N', 10, 0, 10, 0, RecordType::Unsigned32},
    {"NACHBNR", 'N', 10, 0, 10, 0, RecordType::Unsigned32},
    {"HNR", 'N', 10, 0, 10, 0, RecordType::Signed32},
    {"ZHNR", 'N', 10, 0, 0, 0, RecordType::Signed32},
    {"GBETRAG", 'N', 13, 2, 0, 0, RecordType::Float},
    {"BDATUM", 'D', 8, 0, 8, 0, RecordType::Date},
    {"BART", 'C', 5, 0, 5, 0, RecordType::Text},
    {"BTEXT", 'C', 50, 0, 40, 0, RecordType::Text},
    {"BTEXT2", 'C', 50, 0, 0, 0, RecordType::Text},
    {"BTEXT3", 'C', 50, 0, 0, 0, RecordType::Text},
    {"VART", 'N', 3, 0, 0, 0, RecordType::Signed32},
    {"BBETRAG", 'N', 13, 2, 10, 2, RecordType::Float},
    {"HBETRAG", 'N', 13, 2, 10, 2, RecordType::Float},
    {"ZBETRAG", 'N', 13, 2, 0, 0, RecordType::Float},
    {"RBETRAG", 'N', 13, 2, 0, 0, RecordType::Float},
    {"UBETRAG", 'N', 13, 2, 0, 0, RecordType::Float},
    {"KOSTENVZ", 'N', 13, 2, 10, 2, RecordType::Float},
    {"KOSTENUZ", 'N', 13, 2, 10, 2, RecordType::Float},
    {"ZART", 'C', 5, 0, 5, 0, RecordType::Text},
    {"ZTEXT", 'C', 30, 0, 0, 0, RecordType::Text},
    {"ZMETH", 'N', 3, 0, 0, 0, RecordType::Signed32},
    {"KBETRAG", 'N', 13, 2, 0, 0, RecordType::Float},
    {"ZSATZ", 'N', 13, 2, 10, 2, RecordType::Float},
    {"HZSATZ", 'N', 13, 2, 10, 2, RecordType::Float},
    {"KZSATZ", 'N', 13, 2, 10, 2, RecordType::Float},
    {"TZSATZ", 'N', 13, 2, 0, 0, RecordType::Float},
    {"ZVON", 'D', 8, 0, 0, 0, RecordType::Date},
    {"ZBIS", 'D', 8, 0, 0, 0, RecordType::Date},
    {"HZVON", 'D', 8, 0, 8, 0, RecordType::Date},
    {"HZBIS", 'D', 8, 0, 8, 0, RecordType::Date},
    {"KZVON", 'D', 8, 0, 8, 0, RecordType::Date},
    {"KZBIS", 'D', 8, 0, 8, 0, RecordType::Date},
    {"TAGE", 'N', 10, 0, 0, 0, RecordType::Unsigned32},
    {"ZABETRAG", 'N', 13, 2, 10, 2, RecordType::Float},
    {"HZINSEN", 'N', 13, 2, 10, 2, RecordType::Float},
    {"KZINSEN", 'N', 13, 2, 10, 2, RecordType::Float},
    {"CHK", 'L', 1, 0, 0, 0, RecordType::Logical},
    {"ERL", 'L', 1, 0, 0, 0, RecordType::Logical},
}};

// The field of that name (exact, upper case); nullptr when there is none.
const ClaimField* FindClaimField(std::string_view name);

// The fields of the template layout a table lacks, in the layout's order:
// every one of them is read and written by the calculation, so a claim
// file that lacks one cannot be worked with. `fieldPos` answers a field's
// position in the table, 0 when it has none.
std::vector<std::string_view> MissingClaimFields(const std::function<int(std::string_view name)>& fieldPos);

// The template layout, for creating a claim-file template or a table of the
// same fields (platform::dbf::CreateTable / CreateTableFromRows).
platform::dbf::Structure ClaimFileStructure();
platform::runtime::Value ClaimFileStructureRows();

// The declared 24-field structure of the claim-template table class, in its
// own order (name, type, length, decimals).
platform::dbf::Structure DeclaredClaimStructure();
platform::runtime::Value DeclaredClaimStructureRows();

// The base-rate table: valid-from date, rate in percent (negative rates
// occur), a memo note.
platform::dbf::Structure BaseRateStructure();
platform::runtime::Value BaseRateStructureRows();

// Work areas of a calculation run and the key expressions of their indexes.
inline constexpr std::string_view kAliasBaseRates = "Sy_Bzins";
inline constexpr std::string_view kAliasClaimFile = "Sy_Fggen";
inline constexpr std::string_view kAliasStatement = "Tm_Fggen";
inline constexpr std::string_view kClaimIndexKey = "BDATUM";
inline constexpr std::string_view kBaseRateIndexKey = "BZVON";

// Posting-type codes (field BART). Postings the user enters:
inline constexpr std::string_view kCodePrincipal = "HF";
// The twenty cost types, in the order they are tested.
inline constexpr std::array<std::string_view, 20> kCostCodes = {
    "KFB", "KMB", "KVB", "ZVA", "PFUEB", "VA", "NN",  "EMA", "PA", "HRA",
    "VPH", "GWA", "AUSL", "PV", "GK",    "RAK", "VRAK", "MK", "IK", "SKOST"};
inline constexpr std::string_view kCodePayment = "ZS";          // payment by the debtor
inline constexpr std::string_view kCodeGarnisheePayment = "ZDS";  // payment by a garnishee
inline constexpr std::string_view kCodeCredit = "GUTS";
inline constexpr std::string_view kCodeWaiver = "ERLA";
// Rows the calculation writes into the statement table:
inline constexpr std::string_view kRowInterest = "ZINS";  // interest of one item over one period
inline constexpr std::string_view kRowBalance = "SALDO";  // balance before a payment or a credit
inline constexpr std::string_view kRowAllocation = "VERRE";  // allocation of a payment
inline constexpr std::string_view kRowNewBalance = "NEUS";   // new balance after an allocation
inline constexpr std::string_view kRowCredit = "GUTHA";      // overpayment applied to a later claim
inline constexpr std::string_view kRowFinalBalance = "ENDS";  // final balance on the calculation date
inline constexpr std::array<std::string_view, 6> kStatementRowCodes = {
    kRowInterest, kRowBalance, kRowAllocation, kRowNewBalance, kRowCredit, kRowFinalBalance};
// Accepted as a valid code; nothing writes it.
inline constexpr std::string_view kCodeBaseRate = "BZINS";

// Interest kinds (field ZART); the empty kind bears no interest.
inline constexpr std::string_view kInterestBaseRate = "BASIS";
inline constexpr std::string_view kInterestFixed = "FEST";

}  // namespace quorvell

/*
 * Keeps the process's numbered work areas, each created on first use up to kMaxWorkAreas, and
 * looks them up by alias, picks drivers and tracks the current selection. Use picks a target area
 * (the current one or the lowest free one) and checks that no other area holds the alias. It then
 * selects that area and opens the table there. Aliases and driver names are trimmed and
 * upper-cased before any comparison. Areas() hands out one process-wide set that closes its tables
 * at exit.
 */
#include "platform/dbf/work_areas.h"

#include <exception>

#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace rt = platform::runtime;

namespace {

std::string NormalAlias(std::string_view alias) { return rt::Upper(rt::AllTrim(alias)); }

// The file's name without folder and extension, as an alias.
std::string AliasOfPath(std::string_view path) {
  // Slash, backslash and colon all end a folder part, so "C:\data\kunden.dbf" becomes
  // "kunden.dbf", then "kunden", then "KUNDEN".
  auto slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return NormalAlias(name);
}

bool IsDriverName(std::string_view upper) { return upper == kDriverNtx || upper == kDriverNtxAx || upper == kDriverCdx; }

}  // namespace

std::string UsableDriver(std::string_view name) {
  std::string driver = NormalAlias(name);
  // An empty or blank name falls back to the process default, which is normalized and checked like
  // a given one.
  if (driver.empty()) driver = NormalAlias(rt::ProcessSettings().defaultDriver);
  if (!IsDriverName(driver)) ThrowEngineError("Unbekannter Tabellentreiber: " + driver);
  return driver;
}

std::string DefaultDriver() { return rt::ProcessSettings().defaultDriver; }

std::string SetDefaultDriver(std::string_view name) {
  std::string driver = NormalAlias(name);
  // Unlike UsableDriver, an empty name is refused here rather than replaced by the default.
  if (!IsDriverName(driver)) ThrowEngineError("Unbekannter Tabellentreiber: " + driver);
  std::string previous = rt::ProcessSettings().defaultDriver;
  rt::ProcessSettings().defaultDriver = driver;
  return previous;
}

std::string IndexExtension(std::string_view driver) {
  // Any driver other than the CDX one gets ".ntx", including an unknown name.
  return NormalAlias(driver) == kDriverCdx ? ".cdx" : ".ntx";
}

void DbCreate(std::string_view path, const rt::Value& structureRows, std::string_view driver) {
  (void)UsableDriver(driver);  // an unknown driver is refused before anything is written
  // The driver is only checked; the table is made from the rows whatever valid driver is named.
  CreateTableFromRows(path, structureRows);
}

WorkAreas::WorkAreas() = default;

WorkAreas::~WorkAreas() {
  try {
    CloseAll();
  } catch (...) {
    // A destructor cannot report; CloseAll() does for callers that ask.
  }
}

WorkArea& WorkAreas::Area(int number) {
  if (number < 1 || number > kMaxWorkAreas)
    ThrowEngineError("Arbeitsbereich " + std::to_string(number) + " gibt es nicht");
  // Slots grow only up to the number asked for, and a slot stays null until its area is first
  // requested, which FreeArea and CloseAll allow for.
  if (areas_.size() < static_cast<std::size_t>(number)) areas_.resize(static_cast<std::size_t>(number));
  auto& area = areas_[static_cast<std::size_t>(number - 1)];
  if (!area) area = std::make_unique<WorkArea>(number);
  return *area;
}

WorkArea* WorkAreas::Find(std::string_view alias) {
  int number = AreaOf(alias);
  // AreaOf only returns numbers of areas it found in areas_, so the index is in range.
  return number == 0 ? nullptr : areas_[static_cast<std::size_t>(number - 1)].get();
}

int WorkAreas::AreaOf(std::string_view alias) const {
  const std::string wanted = NormalAlias(alias);
  // Only areas in use are matched, so a closed area's old alias is free again.
  if (wanted.empty()) return 0;
  for (const auto& area : areas_)
    if (area && area->Used() && area->Alias() == wanted) return area->Number();
  return 0;
}

int WorkAreas::FreeArea() const {
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (!areas_[i] || !areas_[i]->Used()) return static_cast<int>(i + 1);
  // If every existing slot is in use, the next number is free while the limit allows: with 3 slots
  // all used and a limit above 3, the result is 4.
  if (areas_.size() < static_cast<std::size_t>(kMaxWorkAreas)) return static_cast<int>(areas_.size() + 1);
  ThrowEngineError("Kein freier Arbeitsbereich mehr");
}

int WorkAreas::Select(int number) {
  // Area() rejects numbers outside 1..kMaxWorkAreas before current_ changes.
  if (number == 0) number = FreeArea();
  Area(number);
  current_ = number;
  return current_;
}

int WorkAreas::Select(std::string_view alias) {
  int number = AreaOf(alias);
  // An unknown alias selects a free area rather than failing.
  return Select(number == 0 ? FreeArea() : number);
}

bool WorkAreas::Use(std::string_view path, const UseOptions& options) {
  const std::string driver = UsableDriver(options.driver);
  const std::string alias = options.alias.empty() ? AliasOfPath(path) : NormalAlias(options.alias);
  if (alias.empty()) ThrowEngineError("Kein Alias für die Tabelle "_a + std::string(path));
  const int target = options.newArea ? FreeArea() : current_;
  const int holder = AreaOf(alias);
  // The area being reopened may keep its own alias.
  if (holder != 0 && holder != target) ThrowEngineError("Alias " + alias + " wird schon verwendet");
  Select(target);
  // Without an explicit choice, tables open shared unless the process setting asks for exclusive
  // use.
  const bool shared = options.shared.value_or(!rt::ProcessSettings().exclusive);
  return Area(target).Open(path, alias, shared, options.readOnly, driver);
}

bool WorkAreas::Used() const {
  // A current_ of 0 or less wraps to a huge index and so reads as not in use.
  auto index = static_cast<std::size_t>(current_ - 1);
  return index < areas_.size() && areas_[index] && areas_[index]->Used();
}

std::string WorkAreas::Alias() const {
  auto index = static_cast<std::size_t>(current_ - 1);
  return index < areas_.size() && areas_[index] ? areas_[index]->Alias() : std::string();
}

void WorkAreas::Close() { CurrentArea().Close(); }

void WorkAreas::CloseAll() {
  // Every area is closed even when one fails; only the first error is rethrown, after current_
  // returns to 1.
  std::exception_ptr first;
  for (auto& area : areas_) {
    if (!area) continue;
    try {
      area->Close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  current_ = 1;
  if (first) std::rethrow_exception(first);
}

namespace {

// The process's areas. Tables still open at the end of the program are
// closed when it exits; what closing reads (the settings, the clock) is made
// before the areas are complete, so it is destroyed after them.
struct ProcessAreas {
  ProcessAreas() {
    rt::ProcessSettings();
    rt::Today();
  }
  WorkAreas areas;
};

}  // namespace

WorkAreas& Areas() {
  // Built on the first call and destroyed at exit, when ~WorkAreas closes whatever is still open.
  static ProcessAreas process;
  return process.areas;
}

}  // namespace platform::dbf

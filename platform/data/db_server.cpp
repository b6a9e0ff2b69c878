/*
 * DBSERVER opens a table in a work area of its own and routes moves, locks, changes, filtering and
 * copying through it, telling its clients through Notify. The server recognises its area by
 * areaNumber_ together with alias_, so an area closed or reused elsewhere counts as not open. Each
 * move first asks the clients (MayMove), then releases the automatic lock (LeaveRecord), moves,
 * and notifies. In optimistic mode a change locks the current record and records it in autoLock_,
 * and a move, Commit, Refresh or DropChanges releases that lock. A filter is a compiled expression
 * or a code block, applied by skipping the records it refuses.
 */
#include "platform/data/db_server.h"

#include <exception>
#include <utility>

#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// A file name given as a text or as a file name object.
std::string FileNameOf(const rt::Value& file) {
  // A FileSpec object gives its full path and a text is trimmed. Anything else gives an empty
  // name, which the callers reject.
  if (auto object = file.AsObject())
    if (auto fileSpec = std::dynamic_pointer_cast<os::FileSpec>(object)) return fileSpec->FullPath();
  return file.IsString() ? rt::AllTrim(file.AsString()) : std::string();
}

// The name with ".DBF" when it has no extension.
std::string WithTableExtension(const std::string& name) {
  return os::FileSpec(name).Extension().empty() ? name + ".DBF" : name;
}

// The file's name as an alias, made unique among the open work areas.
std::string UniqueAlias(const std::string& baseName) {
  std::string alias = rt::Upper(rt::AllTrim(baseName));
  // A blank base name still yields a usable alias.
  if (alias.empty()) alias = "DBSERVER";
  dbf::WorkAreas& areas = dbf::Areas();
  if (areas.AreaOf(alias) == 0) return alias;
  // The loop ends only at a free name. Example: with CUSTOMER and CUSTOMER_1 in use, it returns
  // CUSTOMER_2.
  for (int n = 1;; ++n) {
    std::string candidate = alias + "_" + std::to_string(n);
    if (areas.AreaOf(candidate) == 0) return candidate;
  }
}

// Keeps the process's current work area while a server opens its own.
class KeepCurrentArea {
 public:
  // The destructor selects the saved area again even when Use throws, so the caller's current area
  // is the same afterwards.
  KeepCurrentArea() : previous_(dbf::Areas().Current()) {}
  ~KeepCurrentArea() { dbf::Areas().Select(previous_); }
  KeepCurrentArea(const KeepCurrentArea&) = delete;
  KeepCurrentArea& operator=(const KeepCurrentArea&) = delete;

 private:
  int previous_;
};

}  // namespace

DBSERVER::DBSERVER() = default;

DBSERVER::DBSERVER(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                   const rt::Value& driver) {
  DBSERVER::Init(file, shared, readOnly, driver);
}

DBSERVER::~DBSERVER() { CloseQuietly(); }

// Closes the area without notifying clients and swallows its failures. The field list is left as
// it is.
void DBSERVER::CloseQuietly() {
  if (dbf::WorkArea* area = OwnArea()) {
    try {
      area->Close();
    } catch (...) {
      // A destructor cannot report; Close() does for callers that ask.
    }
  }
  areaNumber_ = 0;
  alias_.clear();
}

bool DBSERVER::Init(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                    const rt::Value& driver) {
  // Re-initialising closes the previous table first, with its close notification.
  if (Used()) Close();
  ClearStatus();
  const std::string given = FileNameOf(file);
  if (given.empty()) throw rt::RuntimeError("Datenserver ohne Dateinamen");
  const std::string name = WithTableExtension(given);
  givenName_ = name;
  const os::FileSpec fileSpec(name);
  SetHyperLabel(std::make_shared<HyperLabel>(rt::Symbol(fileSpec.FileName()), fileSpec.FileName()));

  dbf::UseOptions options;
  options.alias = UniqueAlias(fileSpec.FileName());
  options.newArea = true;
  // A non-logical `shared` leaves the engine's default sharing.
  if (shared.IsLogical()) options.shared = shared.AsLogical();
  options.readOnly = readOnly.IsLogical() && readOnly.AsLogical();
  options.driver = driver.IsString() ? driver.AsString() : std::string();

  bool opened = false;
  int number = 0;
  {
    KeepCurrentArea keep;
    try {
      opened = dbf::Areas().Use(name, options);
    } catch (const std::exception& e) {
      // The failure becomes the Status (OPENERROR) before it propagates.
      Fail("OPENERROR", e.what());
      throw;
    }
    // Read inside the block, while the new area is still current; the destructor of `keep` selects
    // the caller's area again.
    number = dbf::Areas().Current();
  }
  // Use answering false means the file was refused. The server then stays without an area and
  // reports OPENREFUSED.
  if (!opened) {
    return Fail("OPENREFUSED", "Die Datei " + name +
                                   " kann nicht geöffnet werden, da sie von einem anderen Benutzer verwendet wird."_a);
  }
  areaNumber_ = number;
  dbf::WorkArea& area = dbf::Areas().Area(number);
  alias_ = area.Alias();
  // Locks, filter and search state belong to one table, so they start empty for the new one.
  autoLock_ = 0;
  filterBof_ = false;
  found_ = false;
  condition_ = {};
  filterBlock_ = {};
  filterExpr_.reset();
  filterText_.clear();
  SetDataFields(DataFieldsFromStructure(area.DbStruct()));
  return true;
}

// --- file ---

dbf::WorkArea* DBSERVER::OwnArea() const {
  // Checking the alias as well catches an area that was closed elsewhere and reopened by another
  // table under the same number.
  if (areaNumber_ == 0) return nullptr;
  dbf::WorkArea& area = dbf::Areas().Area(areaNumber_);
  return area.Used() && area.Alias() == alias_ ? &area : nullptr;
}

dbf::WorkArea& DBSERVER::Area() const {
  dbf::WorkArea* area = OwnArea();
  if (!area) throw rt::RuntimeError("Der Datenserver " + Name() + " hat keine geöffnete Tabelle"_a);
  return *area;
}

bool DBSERVER::Used() const { return OwnArea() != nullptr; }

std::string DBSERVER::RddName() const {
  dbf::WorkArea* area = OwnArea();
  return area ? area->RddName() : std::string();
}

std::shared_ptr<os::FileSpec> DBSERVER::FileSpec() const {
  dbf::WorkArea* area = OwnArea();
  // When no table is open, the name given to Init is used.
  return std::make_shared<os::FileSpec>(area ? area->Path() : givenName_);
}

bool DBSERVER::Close() {
  if (!OwnArea()) {
    areaNumber_ = 0;
    alias_.clear();
    return true;
  }
  // Clients hear of the close while the area is still open.
  Notify(kNotifyClose);
  // A client may have closed the server in answer to the notification.
  dbf::WorkArea* area = OwnArea();
  autoLock_ = 0;
  filterBof_ = false;
  filterBlock_ = {};
  filterExpr_.reset();
  filterText_.clear();
  SetDataFields({});
  // The identifiers are cleared before a close failure is rethrown, so the server counts as closed
  // either way.
  if (area) {
    std::exception_ptr failure;
    try {
      area->Close();
    } catch (...) {
      failure = std::current_exception();
    }
    areaNumber_ = 0;
    alias_.clear();
    if (failure) std::rethrow_exception(failure);
  }
  areaNumber_ = 0;
  alias_.clear();
  return true;
}

// --- concurrency and the helpers of every change ---

bool DBSERVER::MayMove() { return Allows(Notify(kNotifyIntentToMove)); }

// Only the automatic lock is released; a lock taken through RLock or FLock stays.
void DBSERVER::LeaveRecord(dbf::WorkArea& area) {
  filterBof_ = false;
  found_ = false;
  if (autoLock_ == 0) return;
  const std::uint32_t recno = autoLock_;
  autoLock_ = 0;
  area.Unlock(recno);
}

bool DBSERVER::LockRefused(dbf::WorkArea& area, std::uint32_t recno) {
  // Without a network error the lock failed because the record does not exist, so the failure is
  // reported as NORECORD and not as LOCKFAILED.
  if (!rt::NetErr()) return Fail("NORECORD", "Den Datensatz " + std::to_string(recno) + " gibt es nicht.");
  return Fail("LOCKFAILED", "Der Datensatz " + std::to_string(recno) +
                                " kann nicht gesperrt werden, da er von einem anderen Benutzer bearbeitet wird.");
}

bool DBSERVER::LockForChange(dbf::WorkArea& area) {
  // The phantom record past the end cannot be changed.
  if (area.Table().IsPhantom())
    return Fail("EOF", "Am Ende der Tabelle " + Name() + " steht kein Datensatz, der geändert werden kann."_a);
  // Outside optimistic mode, or on a read-only table, a change proceeds without a lock of its own.
  if (ccMode_ != kCcOptimistic || area.IsReadOnly()) return true;
  const std::uint32_t recno = area.RecNo();
  // A lock already held is not recorded in autoLock_, so the next move does not release it.
  if (area.HoldsLock(recno)) return true;
  if (!area.RLock(recno, true)) return LockRefused(area, recno);
  autoLock_ = recno;
  return true;
}

bool DBSERVER::SetConcurrencyControl(int mode) {
  // An unknown mode answers false and leaves the mode and any lock as they were.
  if (mode != kCcNone && mode != kCcOptimistic) return false;
  if (dbf::WorkArea* area = OwnArea()) {
    // Switching modes releases the automatic lock.
    if (autoLock_ != 0) {
      const std::uint32_t recno = autoLock_;
      autoLock_ = 0;
      area->Unlock(recno);
    }
  }
  autoLock_ = 0;
  ccMode_ = mode;
  return true;
}

// --- records ---

bool DBSERVER::RLock(std::uint32_t recno) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  const std::uint32_t target = recno == 0 ? area.RecNo() : recno;
  if (!area.RLock(recno, recno != 0)) return LockRefused(area, target);
  // Locked on purpose now; without a number every other lock is gone.
  if (recno == 0 || autoLock_ == target) autoLock_ = 0;
  return true;
}

bool DBSERVER::FLock() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!area.FLock())
    return Fail("LOCKFAILED", "Die Datei " + area.Path() +
                                  " kann nicht gesperrt werden, da sie von einem anderen Benutzer bearbeitet wird.");
  // The file lock covers every record, so no automatic lock is tracked.
  autoLock_ = 0;
  return true;
}

bool DBSERVER::Unlock(std::uint32_t recno) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  // 0 releases every lock of the area; a number releases that record only.
  if (recno == 0) {
    area.Unlock();
    autoLock_ = 0;
  } else {
    area.Unlock(recno);
    if (autoLock_ == recno) autoLock_ = 0;
  }
  return true;
}

bool DBSERVER::LockSelection() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  // With a filter each visible record is locked on its own; without one the whole file is locked.
  if (Filtered()) {
    const std::uint32_t saved = area.RecNo();
    const bool savedFilterBof = filterBof_;
    bool refused = false;
    std::uint32_t refusedRecno = 0;
    for (TopVisible(area); !area.Eof(); SkipVisible(area, 1)) {
      const std::uint32_t recno = area.RecNo();
      if (!area.RLock(recno, true)) {
        refused = true;
        refusedRecno = recno;
        break;
      }
      if (recno == autoLock_) autoLock_ = 0;
    }
    if (refused) {
      // A refusal releases every lock of the area, including those held before the call.
      area.Unlock();
      autoLock_ = 0;
    }
    // Walking the selection moved the pointer; position and filterBof_ are restored whether or not
    // the locks succeeded.
    area.GoTo(saved);
    filterBof_ = savedFilterBof;
    if (refused) {
      // Set so that a caller checking NetErr sees a lock conflict.
      rt::SetNetErr(true);
      return Fail("LOCKFAILED", "Die Datensätze der Selektion konnten nicht vollständig gesperrt werden: "_a
                                    "der Datensatz " +
                                    std::to_string(refusedRecno) + " wird von einem anderen Benutzer bearbeitet.");
    }
    return true;
  }
  if (!area.FLock())
    return Fail("LOCKFAILED", "Die Datei " + area.Path() +
                                  " kann nicht gesperrt werden, da sie von einem anderen Benutzer bearbeitet wird.");
  autoLock_ = 0;
  return true;
}

bool DBSERVER::Append(bool releaseLocks) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!MayMove()) return false;
  LeaveRecord(area);
  if (!area.Append(releaseLocks))
    return Fail("APPENDFAILED", "Ein neuer Datensatz kann nicht erzeugt werden, da die Datei " + area.Path() +
                                    " von einem anderen Benutzer gesperrt ist.");
  // A record appended in shared use without a file lock is treated as locked automatically and is
  // released like a change lock.
  if (ccMode_ == kCcOptimistic && area.IsShared() && !area.FileLocked()) autoLock_ = area.RecNo();
  Notify(kNotifyAppend);
  return true;
}

bool DBSERVER::Delete() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!LockForChange(area)) return false;
  // A false answer from the area means the record is not locked.
  if (!area.Delete())
    return Fail("NOTLOCKED", "Der Datensatz " + std::to_string(area.RecNo()) + " ist nicht gesperrt.");
  Notify(kNotifyDelete);
  return true;
}

bool DBSERVER::Recall() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!LockForChange(area)) return false;
  if (!area.Recall())
    return Fail("NOTLOCKED", "Der Datensatz " + std::to_string(area.RecNo()) + " ist nicht gesperrt.");
  return true;
}

void DBSERVER::ReleaseAutoLock(dbf::WorkArea& area) {
  if (autoLock_ == 0) return;
  const std::uint32_t recno = std::exchange(autoLock_, 0);
  area.Unlock(recno);
}

// Writes the changes, releases the automatic lock, then tells clients that the change is complete.
bool DBSERVER::Commit() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  area.Commit();
  ReleaseAutoLock(area);
  Notify(kNotifyCompletion);
  return true;
}

bool DBSERVER::Refresh() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  area.Refresh();
  ReleaseAutoLock(area);
  Notify(kNotifyRecordChange);
  return true;
}

bool DBSERVER::DropChanges() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  // Discards the pending changes and re-reads the record before the clients are told.
  area.DropUnit();
  area.Refresh();
  ReleaseAutoLock(area);
  Notify(kNotifyRecordChange);
  return true;
}

// --- movement ---

bool DBSERVER::Passes(dbf::WorkArea& area) {
  // The phantom record always passes, so running off the end stops there.
  if (!Filtered()) return true;
  if (area.Table().IsPhantom()) return true;
  if (filterExpr_) return filterExpr_->EvaluateCondition(dbf::TableRecord(area.Table()));
  // The block receives the server itself as its argument.
  const rt::Value self = rt::Value(weak_from_this().lock());
  const rt::Value args[] = {self};
  return filterBlock_.Eval(args).AsLogical();
}

void DBSERVER::TopVisible(dbf::WorkArea& area) {
  filterBof_ = false;
  area.GoTop();
  while (!area.Eof() && !Passes(area)) area.Skip(1);
  // When no record passes, the pointer stays at the end and BoF reports true too, as for an empty
  // table.
  if (area.Eof()) filterBof_ = true;
}

// Walks back from the last record to the last one the filter accepts.
void DBSERVER::BottomVisible(dbf::WorkArea& area) {
  filterBof_ = false;
  area.GoBottom();
  while (!area.Eof() && !Passes(area)) {
    area.Skip(-1);
    if (area.Bof()) {
      // Back at the first record, which was looked at already.
      if (!Passes(area)) {
        // No record passes: record 0 is selected and filterBof_ makes BoF report true.
        area.GoTo(0);
        filterBof_ = true;
      }
      return;
    }
  }
}

void DBSERVER::SkipVisible(dbf::WorkArea& area, std::int64_t n) {
  filterBof_ = false;
  // A skip of 0 only re-reads the current record.
  if (n == 0) {
    area.Skip(0);
    return;
  }
  if (n > 0) {
    // Each step moves to the next accepted record; reaching the end stops the remaining steps.
    for (std::int64_t i = 0; i < n; ++i) {
      area.Skip(1);
      while (!area.Eof() && !Passes(area)) area.Skip(1);
      if (area.Eof()) return;
    }
    return;
  }
  // Each step backwards moves to the previous accepted record. Example: with only records 2 and 4
  // accepted, on 4, Skip(-2) reaches 2 in the first step, and the second step returns to 2 with
  // BoF true.
  for (std::int64_t i = 0; i < -n; ++i) {
    area.Skip(-1);
    while (!area.Bof() && !Passes(area)) area.Skip(-1);
    if (area.Bof()) {
      // Past the first record the filter accepts: it stays current.
      if (!Passes(area)) {
        area.GoTop();
        while (!area.Eof() && !Passes(area)) area.Skip(1);
      }
      filterBof_ = true;
      return;
    }
  }
}

// GoTop, GoBottom, Skip, GoTo and Append answer false without moving when a client refuses the
// move.
bool DBSERVER::GoTop() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!MayMove()) return false;
  LeaveRecord(area);
  TopVisible(area);
  Notify(kNotifyGoTop);
  return true;
}

bool DBSERVER::GoBottom() {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!MayMove()) return false;
  LeaveRecord(area);
  BottomVisible(area);
  Notify(kNotifyGoBottom);
  return true;
}

bool DBSERVER::Skip(std::int64_t n) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!MayMove()) return false;
  LeaveRecord(area);
  SkipVisible(area, n);
  Notify(kNotifyRecordChange);
  return true;
}

bool DBSERVER::GoTo(std::uint32_t recno) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!MayMove()) return false;
  LeaveRecord(area);
  // No filter check: any record number is reached, even one the filter refuses.
  area.GoTo(recno);
  Notify(kNotifyRecordChange);
  return true;
}

std::uint32_t DBSERVER::RecNo() const {
  dbf::WorkArea* area = OwnArea();
  return area ? area->RecNo() : 0;
}

std::uint32_t DBSERVER::LastRec() const {
  dbf::WorkArea* area = OwnArea();
  return area ? area->LastRec() : 0;
}

std::uint32_t DBSERVER::RecCount() const { return LastRec(); }

// Without an open table both EoF and BoF answer true; BoF also reports filterBof_ from filtered
// movement.
bool DBSERVER::EoF() const {
  dbf::WorkArea* area = OwnArea();
  return !area || area->Eof();
}

bool DBSERVER::BoF() const {
  dbf::WorkArea* area = OwnArea();
  return !area || filterBof_ || area->Bof();
}

bool DBSERVER::Deleted() const {
  dbf::WorkArea* area = OwnArea();
  return area && area->Deleted();
}

// --- fields ---

int DBSERVER::FieldPosition(dbf::WorkArea& area, const rt::Value& field) const {
  // An unknown field is a runtime error that names it as it was given and names the table's path.
  const int pos = FieldPos(field);
  if (pos != 0) return pos;
  std::string name = field.IsSymbol()    ? field.AsSymbol().Name()
                     : field.IsString()  ? field.AsString()
                     : field.IsNumeric() ? std::to_string(field.AsInteger())
                                         : std::string("?");
  throw rt::RuntimeError("Feld " + name + " gibt es nicht in " + area.Path());
}

rt::Value DBSERVER::FieldGet(const rt::Value& field) {
  dbf::WorkArea& area = Area();
  return area.FieldGet(FieldPosition(area, field));
}

rt::Value DBSERVER::FieldPut(const rt::Value& field, const rt::Value& value) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  const int pos = FieldPosition(area, field);
  // A refused lock returns nil and leaves the reason in Status.
  if (!LockForChange(area)) return {};
  area.FieldPut(pos, value);
  // Clients learn which field changed through its symbol.
  Notify(kNotifyFieldChange, rt::Value(FieldSym(pos)));
  return value;
}

rt::Value DBSERVER::FieldInfo(int kind, const rt::Value& field) const {
  dbf::WorkArea* area = OwnArea();
  // Nil when the table is not open or the field is unknown.
  const int pos = area ? FieldPos(field) : 0;
  return pos == 0 ? rt::Value() : area->FieldInfo(kind, pos);
}

rt::Value DBSERVER::DBStruct() const {
  dbf::WorkArea* area = OwnArea();
  return area ? area->DbStruct() : rt::Value(rt::Array{});
}

// --- filter ---

bool DBSERVER::SetFilter(const rt::Value& condition, const std::string& text) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  // A nil condition is the same as ClearFilter.
  if (condition.IsNil()) return ClearFilter();
  if (condition.IsCodeBlock()) {
    filterExpr_.reset();
    filterBlock_ = condition;
    filterText_ = text;
  } else if (condition.IsString()) {
    const dbf::Structure structure = area.Table().GetStructure();
    dbf::Expression expr = dbf::Expression::Compile(condition.AsString(), structure);
    filterBlock_ = {};
    filterExpr_.emplace(std::move(expr));
    // Without a text, the condition string itself describes the filter.
    filterText_ = text.empty() ? condition.AsString() : text;
  } else {
    throw rt::RuntimeError("Ungültige Filterbedingung für "_a + Name());
  }
  // Setting a filter does not move the pointer; clients only hear that the file view changed.
  Notify(kNotifyFileChange);
  return true;
}

bool DBSERVER::ClearFilter() {
  ClearStatus();
  // Called only for its error when no table is open.
  Area();
  filterBlock_ = {};
  filterExpr_.reset();
  filterText_.clear();
  filterBof_ = false;
  Notify(kNotifyFileChange);
  return true;
}

// --- whole table ---

bool DBSERVER::CopyDB(const rt::Value& target, const rt::Value& fields, const rt::Value& forBlock,
                      const rt::Value& whileBlock, const rt::Value& driver) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  const rt::ArrayRef fieldList = fields.AsArray();
  // Only whole-table copies are done; a field list or a FOR condition is an error.
  if ((fieldList && !fieldList->empty()) || !forBlock.IsNil())
    throw rt::RuntimeError("CopyDB: eine Feldliste oder Bedingung wird nicht unterstützt"_a);
  const std::string given = FileNameOf(target);
  if (given.empty()) throw rt::RuntimeError("CopyDB: kein Zieldateiname");
  const std::string path = WithTableExtension(given);
  if (driver.IsString()) dbf::UsableDriver(driver.AsString());
  dbf::CopyWhile condition;
  // The copy goes on while the WHILE block does not answer a logical false. The block is captured
  // by reference and is used only during Copy.
  if (whileBlock.IsCodeBlock()) condition = [&whileBlock] { return Allows(whileBlock.Eval()); };
  area.LastRec();  // in shared use the records other stations appended count too
  const dbf::CopyResult result = area.Copy(path, condition);
  // A copy stopped early fails with COPYSTOPPED and the number of records copied.
  if (!result.complete)
    return Fail("COPYSTOPPED", "Das Kopieren nach " + path + " wurde nach " + std::to_string(result.records) +
                                   " Datensätzen abgebrochen."_a);
  return true;
}

}  // namespace platform::data

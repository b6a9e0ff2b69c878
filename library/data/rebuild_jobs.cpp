#include "library/data/rebuild_jobs.h"

#include <functional>
#include <set>

#include "library/data/work_area_functions.h"
#include "library/util/message_box.h"
#include "library/util/time_of_day.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/picture.h"
#include "platform/os/file.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr int kFull = 10000;           // bar positions of a finished step
constexpr std::uint64_t kEvery = 100;  // records between two progress calls

dbf::WorkArea& AreaOf(std::string_view alias) {
  dbf::WorkArea* area = dbf::Areas().Find(alias);
  if (area == nullptr) dbf::ThrowEngineError("Alias nicht geöffnet: "_a + std::string(alias));
  return *area;
}

// The busy pointer on a shell window of the data-window framework while a
// job runs, the standard one after.
void SetShellPointer(gui::Window* parent, int kind) {
  if (parent != nullptr && parent->IsInstanceOf("WINSHELLSERVER"))
    parent->SetPointer(std::make_shared<gui::POINTER>(kind));
}

// Opens the table file exclusively under the alias, retrying behind the
// busy box, and runs the job in a Sub_Progress window; then closes the
// alias. The area that was current is current again after, also after an
// error.
bool RunJob(gui::Window* parent, std::string_view table, std::string_view alias,
            const std::function<bool(Sub_Progress&)>& job) {
  dbf::WorkAreas& areas = dbf::Areas();
  struct Restore {
    dbf::WorkAreas& areas;
    int area;
    gui::Window* parent;
    ~Restore() {
      SetShellPointer(parent, gui::POINTER::kArrow);
      areas.Select(area);
    }
  } restore{areas, areas.Current(), parent};

  if (!os::FileExists(table)) return false;
  SetShellPointer(parent, gui::POINTER::kHourglass);
  areas.Select(alias);
  dbf::UseOptions options;
  options.alias = std::string(alias);
  options.shared = false;
  for (int attempt = 1;; ++attempt) {
    rt::SetNetErr(false);
    if (areas.Use(table, options) && !rt::NetErr()) break;
    SY_USED(parent, table, attempt);
    if (attempt >= kBusyAttempts) {
      sy_close(alias);
      return false;
    }
    Sy_Delay(kBusyPauseSeconds);
  }
  auto window = std::make_shared<Sub_Progress>(parent);
  window->Show();
  const bool done = job(*window);
  sy_close(alias);
  return done;
}

}  // namespace

Sub_Progress::Sub_Progress(rt::Object* owner) : ProgressBarWindow(owner) {}

rt::ClassInfo& Sub_Progress::StaticClass() {
  static rt::ClassInfo info = rt::ClassTable("SUB_PROGRESS", &ProgressBarWindow::StaticClass())
                                  .Def<&Sub_Progress::DoProgress>("DOPROGRESS");
  return info;
}

bool Sub_Progress::DoProgress() {
  oDCProgressBar2().Advance();
  return true;
}

void Sub_Progress::Prepare(const IndexRows& rows, std::string_view alias) {
  dbf::WorkArea& area = AreaOf(alias);
  area.OrderListClear();
  oDCFT_WARNING_FRANCAIS->SetCaption("Name of the data file: " + std::string(alias));
  // Each index is built beside its file and takes its place whole (the
  // engine's OrderCreate): a full disk or a stop leaves the earlier file.
  BuildOrders(rows, alias);
}

void Sub_Progress::PackWithOrders(const IndexRows& rows, std::string_view alias) {
  dbf::WorkArea& area = AreaOf(alias);
  OpenOrders(rows, area);
  oDCFT_NOM_DE_INDEX->SetCaption("Presently PACKING the file... PLEASE WAIT...");
  // With every index open, the pack builds them for the records it keeps
  // and places them with the table: a stop leaves both as they were.
  area.Pack();
}

void Sub_Progress::OpenOrders(const IndexRows& rows, dbf::WorkArea& area) {
  area.OrderListClear();
  std::set<std::string> opened;
  for (const IndexRow& row : rows) {
    if (row.file.empty() || !opened.insert(rt::Upper(row.file)).second) continue;
    (void)area.OrderListAdd(row.file);
  }
}

void Sub_Progress::StartRecords(std::uint32_t records) {
  const std::uint32_t hundreds = std::max<std::uint32_t>(1, (records + 99) / 100);
  const int unit = kFull / static_cast<int>(std::min<std::uint32_t>(hundreds, kFull));
  Restart(oDCProgressBar2(), kFull, std::max(1, unit));
}

void Sub_Progress::BuildOrders(const IndexRows& rows, std::string_view alias) {
  dbf::WorkArea& area = AreaOf(alias);
  Restart(oDCProgressBar1(), static_cast<int>(rows.size()), 1);
  for (const IndexRow& row : rows) {
    oDCProgressBar1().Advance();
    area.GoTop();
    if (row.file.empty()) continue;
    oDCFT_NOM_DE_INDEX->SetCaption("Name of index file:" + row.file + " Tag:" + row.tag);
    StartRecords(area.LastRec());
    dbf::OrderCreation creation;
    creation.bag = row.file;
    creation.tag = row.tag;
    creation.keyExpression = row.key;
    creation.eval = [this] { return DoProgress(); };
    creation.every = kEvery;
    area.OrderCreate(creation);
    oDCProgressBar2().SetPosition(kFull);
    area.Commit();
  }
}

void Sub_Progress::DoIndex(std::string_view, const IndexRows& rows, bool pack, std::string_view alias) {
  Prepare(rows, alias);
  if (pack) PackWithOrders(rows, alias);
  oDCProgressBar1().SetPosition(kFull);
  oDCFT_NOM_DE_INDEX->SetCaption("Indexing is now finished...");
  Finish();
}

bool Sub_Progress::DoSort(std::string_view file, const IndexRows& rows, bool pack, std::string_view alias) {
  // The table is sorted on the key of its first index, so that its records
  // stand in the order that index walks them. Without a key there is no
  // order to sort by: the table is left as it is, its index files included.
  if (rows.empty() || rt::AllTrim(rows.front().key).empty()) {
    Info__("Die Tabelle " + std::string(file) +
           " wird nicht sortiert: ihr erster Index hat keinen Schlüsselausdruck."_a);
    Finish();
    return false;
  }
  Prepare(rows, alias);
  if (pack) PackWithOrders(rows, alias);
  dbf::WorkArea& area = AreaOf(alias);
  const IndexRow& first = rows.front();
  area.GoTop();
  bool sorted = false;
  if (!first.file.empty()) {
    OpenOrders(rows, area);
    oDCFT_NOM_DE_INDEX->SetCaption("Name of the index file:" + first.file + " Tag für Sortierung:"_a + first.tag);
    StartRecords(area.LastRec());
    // The sorted records replace the table's in one step while the table
    // is still held alone; every index open is built for the new order
    // before and placed with it.
    area.SortRecords(first.key);
    oDCProgressBar2().SetPosition(kFull);
    area.Commit();
    sorted = true;
  }
  oDCProgressBar1().SetPosition(kFull);
  oDCFT_NOM_DE_INDEX->SetCaption("Sort is now finished...");
  Finish();
  return sorted;
}

std::shared_ptr<gui::INFOBOX> SY_USED(gui::Window* parent, std::string_view file, int attempt) {
  auto box = std::make_shared<gui::INFOBOX>(
      parent != nullptr ? parent->Handle() : nullptr, "Erreur d'ouverture de fichier",
      rt::AllTrim(file) + ".DBF est utilisé par une autre Station.  ///  is used by Another. Essais/Tries #"_a +
          rt::Str(rt::Value(static_cast<std::int64_t>(attempt)), 2));
  box->Show();
  return box;
}

bool statusPack(gui::Window* parent, std::string_view file, const IndexRows& rows, bool pack, std::string_view alias) {
  return RunJob(parent, file, alias, [&](Sub_Progress& window) {
    window.DoIndex(file, rows, pack, alias);
    return true;
  });
}

bool statusSort(gui::Window* parent, std::string_view file, const IndexRows& rows, bool pack, std::string_view alias) {
  return RunJob(parent, file, alias, [&](Sub_Progress& window) { return window.DoSort(file, rows, pack, alias); });
}

}  // namespace tessaral

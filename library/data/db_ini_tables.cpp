// Tables defined in the application's ini file. A table T has a section [T]:
//   Fields=<n>, Field1..Field<n>=name, type, length, decimals[, value class]
//   Index=<n>,  Index1..Index<n>=tag, key expression, unique (0 or not)[, ...]
// Entries are separated by "," without quoting. The table file is
// PATHDBF + T + ".dbf"; the driver is the application's DRIVER, the
// default driver where the application has none.
//
// Orders: the single-index driver holds one order per file, so every order
// gets a file of its own named by its tag (PATHDBF + tag + ".ntx"); a
// compound-index driver puts them all into one bag named like the table.
// A table is created when its file is missing, an order when its file is;
// existing files are opened as they are, never compared with the ini file.
#include <cstdint>
#include <string>
#include <vector>

#include "library/data/app_ini.h"
#include "library/data/db_dynamic.h"
#include "library/util/tokens.h"
#include "platform/data/db_file_spec.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace data = platform::data;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// The application's DRIVER; nil (the default driver) where it has none.
rt::Value AppDriver() {
  const std::optional<rt::Value> driver = rt::AppGet("DRIVER");
  if (driver && driver->IsString() && !rt::AllTrim(driver->AsString()).empty()) return *driver;
  return {};
}

struct OrderDefinition {
  std::string tag;
  std::string key;
  bool unique = false;
};

std::vector<OrderDefinition> OrderDefinitions(const std::string& section) {
  std::vector<OrderDefinition> orders;
  const std::int64_t n = AppIniCount(section, "Index");
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::string line = AppIniText(section, "Index" + std::to_string(i));
    OrderDefinition order;
    order.tag = rt::Upper(rt::AllTrim(Token(line, 1, ",")));
    order.key = rt::AllTrim(Token(line, 2, ","));
    order.unique = rt::Val(Token(line, 3, ",")).AsNumber() != 0;
    if (order.tag.empty())
      throw rt::RuntimeError("Der Index " + std::to_string(i) + " der Tabelle " + section + " hat keinen Namen.");
    orders.push_back(std::move(order));
  }
  return orders;
}

}  // namespace

void dbDynamic::Open(const std::string& name) {
  const std::string folder = rt::AppText("PATHDBF");
  const std::string table = folder + name + ".dbf";
  if (!os::FileExists(table)) CreateDbf__(name, table);

  DBSERVER::Init(rt::Value(table), rt::Value(true), rt::Value(false), AppDriver());
  const bool open = Used();
  if (LogShow()) {
    LOG("Open dbdynamic: Server " + rt::Upper(FileSpec()->FullPath()) + (open ? "" : " nicht") +
            " erfolgreich geöffnet."_a,
        rt::Value(open ? 3 : 1));
  }
  if (!open) return;

  const std::string extension = OrderInfo(data::kDboiBagExt).AsString();
  if (rt::Upper(RddName()).find("CDX") != std::string::npos) {
    if (!os::FileExists(folder + name + extension)) CreateIndex__();
    SetIndex(rt::Value(folder + name));
    return;
  }
  // Building an order leaves it as the only one open: start the list anew.
  if (CreateOrders(/*onlyMissing=*/true) > 0) ClearIndex();
  for (const OrderDefinition& order : OrderDefinitions(Name())) SetIndex(rt::Value(folder + order.tag));
}

void dbDynamic::CreateDbf__(const std::string& section, const std::string& file) {
  rt::Array rows;
  const std::int64_t n = AppIniCount(section, "Fields");
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::string line = AppIniText(section, "Field" + std::to_string(i));
    rows.push_back(rt::Value(rt::Array{rt::Value(rt::AllTrim(Token(line, 1, ","))),
                                       rt::Value(rt::AllTrim(Token(line, 2, ","))),
                                       rt::Value(rt::Val(Token(line, 3, ",")).AsInteger()),
                                       rt::Value(rt::Val(Token(line, 4, ",")).AsInteger())}));
  }
  data::DbFileSpec().Create(rt::Value(file), rt::Value(std::move(rows)), AppDriver());
}

void dbDynamic::CreateIndex__() { CreateOrders(/*onlyMissing=*/false); }

int dbDynamic::CreateOrders(bool onlyMissing) {
  const std::string folder = rt::AppText("PATHDBF");
  const bool compound = rt::Upper(RddName()).find("CDX") != std::string::npos;
  const std::string extension = OrderInfo(data::kDboiBagExt).AsString();
  int created = 0;
  for (const OrderDefinition& order : OrderDefinitions(Name())) {
    const std::string bag = folder + (compound ? Name() : order.tag);
    if (onlyMissing && !compound && os::FileExists(bag + extension)) continue;
    CreateOrder(rt::Value(order.tag), rt::Value(bag), rt::Value(order.key), {}, rt::Value(order.unique));
    ++created;
  }
  return created;
}

}  // namespace tessaral

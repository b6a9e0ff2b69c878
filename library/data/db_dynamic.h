#pragma once
// dbDynamic: the table server that windows and the application address.
//  - It closes itself when its last client (window) leaves, unless
//    AutoClose is set to false.
//  - It keeps a table of the ten named data-server notifications, each with
//    an active flag; every Init reads [Notify] Notify of the application's
//    ini file (a list of codes separated by ",") and leaves only those rows
//    active, each reported to the log hook. Notify itself passes every
//    notification on, whatever the table says.
//  - SetupFS gives every field a field description with a display
//    picture by its type; FieldSpecs lists them.
//  - The table's fields read and write as properties by name (BDATUM of a
//    server whose table has that field).
//  - Seek reports to the log hook LOG while the application's LOGSHOW is
//    on. LOG does nothing here: a subclass that wants the lines overrides
//    it; LogLed passes them on to the application object's LOG.
//  - CompileCodeblock evaluates a code-block text ("{|s| s:BDATUM}") for the
//    current record through the table engine's evaluator, which runs no
//    code: field names, literals, operators and pure functions only.
//  - Open creates and opens a table that the application's ini file defines
//    (see db_ini_tables.cpp); FillRandom fills such a table with generated
//    records for trials (see random_fill.cpp).

#include <optional>
#include <string>
#include <vector>

#include "library/data/db_abstract.h"
#include "platform/data/field_spec.h"
#include "platform/runtime/object.h"

namespace tessaral {

// One row of the notification table: a notification code, its name, and
// whether it is active.
struct NotifyRow {
  int code;
  const char* name;
  bool active;
};

class dbDynamic : public dbAbstract {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "DBDYNAMIC", derived from "DBABSTRACT"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // A closed server: AutoClose on, every notification row active. Init or
  // Open opens it.
  dbDynamic();
  // Opens at once (Init).
  explicit dbDynamic(const platform::runtime::Value& file, const platform::runtime::Value& shared = {},
                     const platform::runtime::Value& readOnly = {}, const platform::runtime::Value& driver = {});

  // Opens the table (DBSERVER::Init), then sets AutoClose, rebuilds the
  // notification table and applies [Notify] Notify.
  bool Init(const platform::runtime::Value& file, const platform::runtime::Value& shared = {},
            const platform::runtime::Value& readOnly = {}, const platform::runtime::Value& driver = {}) override;

  // --- clients and notifications ---

  bool AutoClose() const { return autoClose_; }
  void SetAutoClose(bool autoClose) { autoClose_ = autoClose; }
  // Unregisters the client; the server closes when none is left and
  // AutoClose is on (the caller's permission is not asked).
  bool UnregisterClient(const std::shared_ptr<platform::runtime::Object>& client, bool allowClose = true) override;

  const std::vector<NotifyRow>& NotifyTable() const { return notifications_; }
  // Whether the row of a code is active; false for a code without a row.
  bool NotifyActive(int code) const;
  // Sets one code's flag; a code without a row changes nothing.
  void NotifyAdd(int code);
  void NotifyDelete(int code);
  void NotifyAddAll();
  void NotifyDeleteAll();

  // --- field descriptions ---

  // Builds the list anew: per field {symbol, FIELDSPEC with a picture}, and
  // gives every field a new data field of that description.
  void SetupFS();
  // The list: an array of pairs {field symbol, FIELDSPEC}; empty until
  // SetupFS ran.
  platform::runtime::Value FieldSpecs() const { return platform::runtime::Value(fieldSpecs_); }
  // The field's description; nullptr for a symbol not in the list.
  platform::data::FieldSpecRef FindFieldSpec(platform::runtime::Symbol field) const;
  // Replaces a listed field's description and gives the field a new data
  // field of it.
  void SetFieldSpec(platform::runtime::Symbol field, platform::data::FieldSpecRef fieldSpec);
  // The picture of a listed field; empty for any other.
  std::string GetPicture(platform::runtime::Symbol field) const;
  void SetPicture(platform::runtime::Symbol field, const std::string& picture);
  // Replaces a listed field's description by one with the same name,
  // caption, type, length and decimals and the given description and help
  // context (absent: the old ones). The field's data field keeps the old
  // description.
  void SetDescription(platform::runtime::Symbol field, const std::optional<std::string>& description = std::nullopt,
                      const std::optional<std::string>& helpContext = std::nullopt);

  // --- fields as properties ---

  // The field's value when the table has a field of that name, otherwise
  // the server itself.
  platform::runtime::Value NoIVarGet(platform::runtime::Symbol name);
  // Writes the field of that name (the platform's answer), otherwise
  // answers the server itself.
  platform::runtime::Value NoIVarPut(platform::runtime::Symbol name, const platform::runtime::Value& value);

  // --- logging ---

  // The log hook: does nothing here.
  virtual void LOG(const std::string& text, const platform::runtime::Value& level = {});
  // Passes text and level to the application object's LOG while its
  // LOGSHOW is on.
  void LogLed(const std::string& text, const platform::runtime::Value& level = {});
  // The application object's LOGSHOW.
  bool LogShow() const;
  void SetLogShow(bool show);

  // --- orders and seeks ---

  // The name upper-cased, then the platform's SetOrder.
  bool SetOrder(const platform::runtime::Value& order, const platform::runtime::Value& bag = {}) override;
  // The controlling order's name.
  platform::runtime::Value CurrentOrder() const;
  // The application object's PATHDBF.
  std::string CurrentPath() const;
  // The platform's Seek; while LOGSHOW is on, two lines to the log hook.
  bool Seek(const platform::runtime::Value& key, const platform::runtime::Value& soft = {}) override;

  // The value of a code-block text evaluated with this server's current
  // record; nil when the server is closed, the text is no code block, or
  // compiling or evaluating it fails.
  platform::runtime::Value CompileCodeblock(const std::string& text);

  // --- ini-defined tables (db_ini_tables.cpp) ---

  // Opens the table `name` of the data folder (PATHDBF) as the section
  // [name] of the application's ini file defines it, creating the table and
  // its orders when they are missing. One index file per order, named by
  // its tag, beside the table; with a compound-index driver one bag named
  // like the table.
  void Open(const std::string& name);
  // Creates `file` from the fields of [section].
  void CreateDbf__(const std::string& section, const std::string& file);
  // Creates every order of the section named like the server.
  void CreateIndex__();

  // --- test data (random_fill.cpp) ---

  // Appends `records` records (none for 0 or less) and fills the fields
  // that the section named like the server lists with generated values,
  // each by its field line's value class: one of the class's values, a day
  // (DATE) or minute (TIME) range, or without a class a random value of the
  // field's type and size. Logging and notifications are off meanwhile.
  void FillRandom(std::int64_t records);

 protected:
  std::optional<platform::runtime::Value> UndeclaredGet(platform::runtime::Symbol name) override;
  bool UndeclaredSet(platform::runtime::Symbol name, const platform::runtime::Value& value) override;

 private:
  void ResetNotifyTable();
  void ApplyNotifySetting();
  void SetNotify(int code, bool active);
  platform::runtime::Array* FieldSpecPair(platform::runtime::Symbol field) const;
  // Creates the orders of the section named like the server; with
  // `onlyMissing` those whose index file is missing. The number created.
  int CreateOrders(bool onlyMissing);

  bool autoClose_ = true;
  std::vector<NotifyRow> notifications_;
  platform::runtime::ArrayRef fieldSpecs_;
};

}  // namespace tessaral

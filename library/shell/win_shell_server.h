#pragma once
// The shell window of a data application that keeps the application's own
// tables open for the whole run. A subclass hands it a definition list, one
// row per table (the class of the table's server, the alias it is
// registered under, a name for the progress dialogs); OpenServer creates a
// server for every row behind a progress dialog, registers it under its
// alias and then builds the indexes that are missing (SetupServer). The
// shell answers the server of an alias or of a class, closes servers on
// request and all of them when it closes, and packs every table
// (PackServer: a copy without the deleted records takes the table's place,
// then the indexes are built anew).
//
// The servers are dbShellServer objects or of classes derived from it,
// created by class name without arguments (the class opens its table). The
// registry keeps the order of the definition list, and row i of the
// registry belongs to definition row i: SetupServer and PackServer read the
// class, alias and name of a table there. SetupServer and PackServer
// replace server objects, so a server taken earlier through GetServer may
// be a closed one afterwards.
//
// The progress dialogs let the window events that are waiting run at every
// step; code that runs from them must not change the registry meanwhile.

#include <memory>
#include <string>
#include <vector>

#include "library/data/db_shell_server.h"
#include "library/dialogs/progress_dialogs.h"
#include "library/shell/win_shell_abstract.h"

namespace tessaral {

// A table of the shell: the class of its server, its alias, and the name
// the progress dialogs show.
struct ServerDefinition {
  Symbol serverClass;
  Symbol alias;
  std::string name;
};

// A registered server under its alias.
struct ServerRow {
  Symbol alias;
  std::shared_ptr<dbShellServer> server;
};

class winShellServer : public winShellAbstract {
 public:
  // `owner`: the application object.
  explicit winShellServer(platform::runtime::Object* owner = nullptr);

  static platform::runtime::ClassInfo& StaticClass();  // "WINSHELLSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Sends Close to every registered server; the rows stay.
  void CloseAllServer();
  // The same as UnregisterServer.
  void CloseServer(Symbol alias);
  // The server of the first row with exactly that alias; null when none.
  std::shared_ptr<dbShellServer> GetServer(Symbol alias) const;
  // The first registered server whose class is exactly that one (derived
  // classes do not count); null when none.
  std::shared_ptr<dbShellServer> GetServerClass(Symbol className) const;
  // Opens every table of the definition list behind a progress dialog
  // (a server of the row's class, kept open when its last window leaves,
  // registered under the row's alias), then SetupServer. A class that is not
  // a dbShellServer is a RuntimeError.
  void OpenServer();
  // Packs every registered table behind a progress dialog: a copy without
  // the deleted records takes the table's place (its memo file with it) and
  // the table's index files are erased; then OpenServer, which opens fresh
  // servers and builds the indexes again. A copy that failed or that a
  // cancel cut short leaves its table as it was; a cancel ends the packing
  // after that table.
  void PackServer();
  // The registry.
  const std::vector<ServerRow>& Server() const { return ASERVER_; }
  // Sets the definition list; the registry stays as it is.
  void SetServer(std::vector<ServerDefinition> definitions) { ASERVERDEF_ = std::move(definitions); }
  const std::vector<ServerDefinition>& ServerDefinitions() const { return ASERVERDEF_; }
  // Closes the server of the first row with that alias; only when it closed,
  // the row goes. An alias that is not registered changes nothing.
  void UnregisterServer(Symbol alias);
  // Builds the missing index files of the registered servers whose indexes
  // are not open, behind a progress dialog (none when no server misses
  // one); each such server is then replaced by a fresh one of its class,
  // which opens the indexes.
  void SetupServer();
  // Puts the server into the first row with exactly that alias (the server
  // that was there is neither closed nor released), or appends a row.
  void RegisterServer(Symbol alias, std::shared_ptr<dbShellServer> server);

  // Closes every server, drops the registry, then closes the shell.
  void Close(platform::gui::Event& event) override;

 protected:
  // The progress dialog of the three operations, owned by the shell.
  virtual std::shared_ptr<dlgFeedback> CreateFeedback();

  std::vector<ServerRow> ASERVER_;
  std::vector<ServerDefinition> ASERVERDEF_;

 private:
  // A new server of the class, kept open when its last window leaves.
  std::shared_ptr<dbShellServer> NewServer(Symbol serverClass) const;
  // The definition of registry row i: the definition row i, or what the
  // registry row itself tells for a row beyond the definition list.
  ServerDefinition DefinitionOf(std::size_t i) const;
  // Packs the table of one server.
  void PackTable(dbShellServer& server, const ServerDefinition& definition, dlgFeedback& progress,
                 std::int64_t& step);
};

}  // namespace tessaral

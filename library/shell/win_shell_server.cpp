#include "library/shell/win_shell_server.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/util/file_names.h"
#include "library/util/temp_names.h"
#include "platform/data/db_server.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

// The progress dialog of one of the shell's operations, shown with
// cancelling off; it ends when the object goes, also after an error.
class ShownFeedback {
 public:
  ShownFeedback(std::shared_ptr<dlgFeedback> dialog, const std::string& caption, std::int64_t count)
      : dialog_(std::move(dialog)) {
    dialog_->SetCaption(caption);
    dialog_->SetCancel(false);
    dialog_->SetCount(static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, UINT32_MAX)));
    dialog_->Show();
  }
  ~ShownFeedback() { dialog_->EndDialog(); }
  ShownFeedback(const ShownFeedback&) = delete;
  ShownFeedback& operator=(const ShownFeedback&) = delete;

  dlgFeedback& operator*() const { return *dialog_; }
  dlgFeedback* operator->() const { return dialog_.get(); }
  std::weak_ptr<dlgFeedback> Weak() const { return dialog_; }

 private:
  std::shared_ptr<dlgFeedback> dialog_;
};


std::string TextAt(const rt::Array& row, std::size_t i) {
  return i < row.size() && row[i].IsString() ? row[i].AsString() : std::string();
}

Value ValueAt(const rt::Array& row, std::size_t i) { return i < row.size() ? row[i] : Value(); }

// The index rows of a server, each as an array.
std::vector<rt::ArrayRef> IndexRows(const dbShellServer& server) {
  std::vector<rt::ArrayRef> rows;
  if (const rt::ArrayRef& list = server.IndexArray())
    for (const Value& row : *list)
      if (rt::ArrayRef r = row.AsArray()) rows.push_back(std::move(r));
  return rows;
}

// The folder of the server's table, ending in "\".
std::string TableFolder(const dbShellServer& server) {
  const std::shared_ptr<os::FileSpec> file = server.FileSpec();
  std::string folder = file->Drive() + file->Path();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Erases a file of this station's own in the temporary folder (a reserved
// name, the packed copy and its memo file), which nobody else opens.
void EraseQuietly(const std::string& path) {
  if (!path.empty() && os::FileExists(path)) (void)os::EraseFile(path);
}


Value ServerValue(const std::shared_ptr<dbShellServer>& server) {
  return server ? Value(std::static_pointer_cast<rt::Object>(server)) : Value();
}

Symbol SymbolArg(const Value& v) {
  if (v.IsSymbol()) return v.AsSymbol();
  if (v.IsString()) return Symbol(v.AsString());
  return {};
}

// A definition row given by name: {class symbol, alias symbol, name}.
ServerDefinition DefinitionFrom(const Value& row) {
  ServerDefinition definition;
  if (rt::ArrayRef items = row.AsArray()) {
    definition.serverClass = SymbolArg(ValueAt(*items, 0));
    definition.alias = SymbolArg(ValueAt(*items, 1));
    definition.name = TextAt(*items, 2);
  }
  return definition;
}

}  // namespace

winShellServer::winShellServer(rt::Object* owner) : winShellAbstract(owner) {}

namespace {

// By name an alias or class is a symbol or a text.
void CloseServerByName(winShellServer& w, const Value& alias) { w.CloseServer(SymbolArg(alias)); }
void UnregisterServerByName(winShellServer& w, const Value& alias) { w.UnregisterServer(SymbolArg(alias)); }
std::shared_ptr<dbShellServer> GetServerByName(winShellServer& w, const Value& alias) {
  return w.GetServer(SymbolArg(alias));
}
std::shared_ptr<dbShellServer> GetServerClassByName(winShellServer& w, const Value& className) {
  return w.GetServerClass(SymbolArg(className));
}

// REGISTERSERVER takes a dbShellServer only.
void RegisterServerByName(winShellServer& w, const Value& alias, std::shared_ptr<dbShellServer> server) {
  if (!server) throw rt::RuntimeError("RegisterServer erwartet einen dbShellServer");
  w.RegisterServer(SymbolArg(alias), std::move(server));
}

// SERVER reads as rows {alias, server} and is assigned definition rows
// {class, alias, name}.
Value ServerRows(winShellServer& w) {
  rt::Array rows;
  for (const ServerRow& row : w.Server()) rows.push_back(Value(rt::Array{Value(row.alias), ServerValue(row.server)}));
  return Value(std::move(rows));
}
void SetServerRows(winShellServer& w, const Value& v) {
  std::vector<ServerDefinition> definitions;
  if (rt::ArrayRef rows = v.AsArray())
    for (const Value& row : *rows) definitions.push_back(DefinitionFrom(row));
  w.SetServer(std::move(definitions));
}

}  // namespace

rt::ClassInfo& winShellServer::StaticClass() {
  using W = winShellServer;
  static rt::ClassInfo info = rt::ClassTable("WINSHELLSERVER", &winShellAbstract::StaticClass())
                                  .Def<&W::CloseAllServer>("CLOSEALLSERVER")
                                  .Def<&CloseServerByName>("CLOSESERVER")
                                  .Def<&GetServerByName>("GETSERVER")
                                  .Def<&GetServerClassByName>("GETSERVERCLASS")
                                  .Def<&W::OpenServer>("OPENSERVER")
                                  .Def<&W::PackServer>("PACKSERVER")
                                  .Prop<&ServerRows, &SetServerRows>("SERVER")
                                  .Def<&UnregisterServerByName>("UNREGISTERSERVER")
                                  .Def<&W::SetupServer>("SETUPSERVER")
                                  .Def<&RegisterServerByName>("REGISTERSERVER");
  return info;
}

std::shared_ptr<dlgFeedback> winShellServer::CreateFeedback() { return std::make_shared<dlgFeedback>(this); }

std::shared_ptr<dbShellServer> winShellServer::NewServer(Symbol serverClass) const {
  auto server = std::dynamic_pointer_cast<dbShellServer>(rt::ClassRegistry::Create(serverClass));
  if (!server) throw rt::RuntimeError(serverClass.Name() + " ist keine Datenbankklasse (dbShellServer)");
  server->SetAutoClose(false);
  return server;
}

ServerDefinition winShellServer::DefinitionOf(std::size_t i) const {
  if (i < ASERVERDEF_.size()) return ASERVERDEF_[i];
  // A row registered beyond the definition list answers for itself.
  const ServerRow& row = ASERVER_[i];
  return {row.server ? row.server->ClassName() : Symbol(), row.alias, row.alias.Name()};
}

// ------------------------------------------------------------ the registry

void winShellServer::RegisterServer(Symbol alias, std::shared_ptr<dbShellServer> server) {
  auto it = std::find_if(ASERVER_.begin(), ASERVER_.end(), [&](const ServerRow& row) { return row.alias == alias; });
  if (it != ASERVER_.end()) {
    it->server = std::move(server);
  } else {
    ASERVER_.push_back({alias, std::move(server)});
  }
}

void winShellServer::UnregisterServer(Symbol alias) {
  auto it = std::find_if(ASERVER_.begin(), ASERVER_.end(), [&](const ServerRow& row) { return row.alias == alias; });
  if (it == ASERVER_.end()) return;
  // The server may refuse to close; its row then stays.
  const bool closed = !it->server || it->server->Close();
  if (!closed) return;
  it = std::find_if(ASERVER_.begin(), ASERVER_.end(), [&](const ServerRow& row) { return row.alias == alias; });
  if (it != ASERVER_.end()) ASERVER_.erase(it);
}

void winShellServer::CloseServer(Symbol alias) { UnregisterServer(alias); }

std::shared_ptr<dbShellServer> winShellServer::GetServer(Symbol alias) const {
  for (const ServerRow& row : ASERVER_)
    if (row.alias == alias) return row.server;
  return nullptr;
}

std::shared_ptr<dbShellServer> winShellServer::GetServerClass(Symbol className) const {
  for (const ServerRow& row : ASERVER_)
    if (row.server && row.server->ClassName() == className) return row.server;
  return nullptr;
}

void winShellServer::CloseAllServer() {
  // A copy: a server's close may let window events run.
  const std::vector<ServerRow> rows = ASERVER_;
  for (const ServerRow& row : rows)
    if (row.server) row.server->Close();
}

// ------------------------------------------------------------ opening

void winShellServer::OpenServer() {
  const std::size_t n = ASERVERDEF_.size();
  {
    // The dialog ends also when a server's construction fails.
    ShownFeedback progress(CreateFeedback(), "Öffne "_a + std::to_string(n) + " Datenbanken...",
                           static_cast<std::int64_t>(n));
    const std::vector<ServerDefinition> definitions = ASERVERDEF_;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      // Cancelling is off; an answer that says otherwise changes nothing.
      progress->Update(static_cast<std::int64_t>(i + 1), "Öffne Datei "_a + definitions[i].name);
      RegisterServer(definitions[i].alias, NewServer(definitions[i].serverClass));
    }
  }
  SetupServer();
}

void winShellServer::SetupServer() {
  std::int64_t total = 0;
  bool missing = false;
  for (const ServerRow& row : ASERVER_) {
    // A table that did not open (another station holds it exclusively) has
    // nothing to build indexes on.
    if (!row.server || row.server->IndexOpened() || !row.server->Used()) continue;
    missing = true;
    total += row.server->IndexItems();
  }
  if (!missing) return;

  ShownFeedback progress(CreateFeedback(), "Erzeuge fehlende Indexe...", total);

  // Evaluated by the table engine once per record of an index being built;
  // the step counter is shared by every index built in this run.
  auto step = std::make_shared<std::int64_t>(0);
  std::weak_ptr<dlgFeedback> weak = progress.Weak();
  const data::OrderCondition condition{Value(rt::CodeBlock([step, weak](Args) -> Value {
                                         ++*step;
                                         auto dialog = weak.lock();
                                         return Value(!dialog || dialog->UpdateBar(*step));
                                       })),
                                       1};

  const std::size_t n = ASERVER_.size();
  for (std::size_t i = 0; i < n && i < ASERVER_.size(); ++i) {
    std::shared_ptr<dbShellServer> server = ASERVER_[i].server;
    if (!server || server->IndexOpened() || !server->Used()) continue;
    const ServerDefinition definition = DefinitionOf(i);
    const std::vector<rt::ArrayRef> rows = IndexRows(*server);
    const std::string folder = TableFolder(*server);
    auto line = [&](const rt::Array& row) {
      progress->UpdateText(definition.name + ", Index " + TextAt(row, 0));
    };
    if (server->IsCDX()) {
      // One order bag: built whole when its file is missing.
      if (!rows.empty() && !os::FileExists(folder + TextAt(*rows.front(), 1))) {
        for (const rt::ArrayRef& row : rows) {
          line(*row);
          // The condition holds for one order: each tag reports its build.
          server->SetOrderCondition(condition);
          server->CreateOrder(ValueAt(*row, 2), Value(folder + TextAt(*row, 1)), ValueAt(*row, 3), ValueAt(*row, 4),
                              ValueAt(*row, 5));
        }
      }
    } else {
      for (const rt::ArrayRef& row : rows) {
        line(*row);
        const std::string file = folder + TextAt(*row, 1);
        if (os::FileExists(file)) continue;
        server->SetOrderCondition(condition);
        server->CreateIndex(Value(file), ValueAt(*row, 2), ValueAt(*row, 3), ValueAt(*row, 4));
      }
    }
    server->Close();
    std::shared_ptr<dbShellServer> fresh = NewServer(definition.serverClass);
    RegisterServer(definition.alias, fresh);
    // The fresh server found its indexes when it opened; only one that
    // did not looks again.
    if (!fresh->IndexOpened()) {
      fresh->IndexCheck();
      fresh->IndexOpen();
    }
  }
}

// ------------------------------------------------------------ packing

void winShellServer::PackTable(dbShellServer& server, const ServerDefinition& definition, dlgFeedback& progress,
                               std::int64_t& step) {
  progress.UpdateText("Datenbank " + definition.name);
  const std::string temp = TempFilename();
  if (temp.empty()) return;
  // The empty file keeps the name reserved (another process takes the next
  // one) until the copy made under that name is gone again.
  struct Reservation {
    const std::string& name;
    ~Reservation() { EraseQuietly(name); }
  } reservation{temp};
  if (!server.Used()) return;
  const std::string target = rt::StrTran(temp, ".TMP", ".DBF");
  const std::string folder = TableFolder(server);
  const std::string table = server.FileSpec()->FullPath();
  const bool cdx = server.RddName() == "DBFCDX";
  const std::vector<rt::ArrayRef> rows = IndexRows(server);

  server.ClearIndex();
  bool cutShort = false;
  const Value whileBlock(rt::CodeBlock([&](Args) -> Value {
    ++step;
    if (!progress.UpdateBar(step)) cutShort = true;
    return Value(!cutShort);
  }));
  const bool copied = server.CopyDB(Value(target), {}, {}, whileBlock);
  // A copy the cancel cut short is not the whole table: the table stays.
  if (copied && !cutShort) {
    server.Commit();
    server.Close();
    // The packed copy takes the table's place with its memo file, and the
    // index files go in the same step (the next open builds them for the
    // packed records): a failure or a stop on the way leaves the table, its
    // memo file and its indexes as they were, and a table another station
    // has open is not replaced.
    std::vector<std::string> indexFiles;
    for (const rt::ArrayRef& row : rows) {
      indexFiles.push_back(folder + TextAt(*row, 1));
      if (cdx) break;
    }
    (void)dbf::ReplaceTableWith(target, table, indexFiles);
  }
  EraseQuietly(target);
  EraseQuietly(dbf::MemoPathFor(target));
}

void winShellServer::PackServer() {
  std::int64_t total = 0;
  for (const ServerRow& row : ASERVER_)
    if (row.server) total += row.server->LastRec();

  {
    ShownFeedback progress(CreateFeedback(), "Optimiere Datenbanken...", total);
    std::int64_t step = 0;
    const std::size_t n = ASERVER_.size();
    for (std::size_t i = 0; i < n && i < ASERVER_.size(); ++i) {
      std::shared_ptr<dbShellServer> server = ASERVER_[i].server;
      if (server) PackTable(*server, DefinitionOf(i), *progress, step);
      ++step;
      if (!progress->UpdateBar(step)) break;
    }
  }
  OpenServer();
}

// ------------------------------------------------------------ closing

void winShellServer::Close(platform::gui::Event& event) {
  CloseAllServer();
  ASERVER_.clear();
  ASERVERDEF_.clear();
  winShellAbstract::Close(event);
}

}  // namespace tessaral

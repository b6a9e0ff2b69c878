#include "program/app/data_entry_window.h"

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include "library/data/record_locks.h"
#include "library/data/stopped_wait.h"
#include "library/dialogs/standard_edits.h"
#include "library/dialogs/window_functions.h"
#include "library/shell/menu_functions.h"
#include "library/shell/win_shell_abstract.h"
#include "library/util/message_box.h"
#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/dbf/dbf_error.h"
#include "platform/gui/box.h"
#include "platform/gui/protect.h"
#include "platform/gui/status_bar.h"
#include "platform/os/path.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/window_command_refusal.h"

namespace quorvell {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace data = platform::data;
namespace dbf = platform::dbf;
namespace os = platform::os;
using rt::Args;
using rt::ClassInfo;
using rt::Object;
using rt::Symbol;
using rt::Value;

tessaral::winShellAbstract* ShellOf(const gui::Window& window) {
  return dynamic_cast<tessaral::winShellAbstract*>(window.Owner());
}

void ShellStatusText(Object* shellObject, const std::string& text) {
  if (auto* shell = dynamic_cast<gui::ShellWindow*>(shellObject))
    if (auto bar = shell->StatusBar()) bar->SetControlText(text);
}

// A save or a delete waits for its record as long as a buffered record
// server's save does: 25 attempts, three seconds apart.
constexpr int kRecordLockAttempts = 25;

data::DBSERVER* TableOf(const std::shared_ptr<data::DATASERVER>& server) {
  return dynamic_cast<data::DBSERVER*>(server.get());
}

std::string AppendFailedHint() {
  return "Ein neuer Datensatz konnte nicht eingefügt werden.\r\nVersuchen Sie es bitte zu einem späteren Zeitpunkt erneut."_a;
}

gui::BoxReply AskYesNo(const std::string& question) {
  return gui::TEXTBOX(nullptr, "Quorvell", question, gui::kBoxYesNo | gui::kBoxIconQuestion).Show();
}

// The widget of the window that has the focus in the program's window,
// also while a box or another program is active; null when the focus
// lies outside the window.
QWidget* FocusWithin(QWidget* window) {
  if (window == nullptr) return nullptr;
  QWidget* focus = window->window()->focusWidget();
  return focus != nullptr && window->isAncestorOf(focus) ? focus : nullptr;
}

// Whether a widget of the window can hold the focus: enabled, and on the
// page that shows.
bool HoldsFocus(QWidget* window, const QWidget* widget) {
  return widget != nullptr && window->isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(window);
}

// Going to browse gives every control of both pages the focus in turn and
// leaves it on the last one, the list of the browse page, also while the
// form page shows. There it takes no key, and when the program's window is
// activated again (after a box, or after another program) nothing in the
// window can take the focus back: it passes on to the next window, which
// comes to the front. So the focus goes back where the clerk left it in the
// window, or to the edit button when that control no longer takes it; a
// focus outside the window stays where it is.
void KeepFocusInWindow(QWidget* window, QWidget* before, QWidget* fallback) {
  if (window == nullptr || before == nullptr || HoldsFocus(window, FocusWithin(window))) return;
  QWidget* target = HoldsFocus(window, before) ? before : fallback;
  if (HoldsFocus(window, target)) target->setFocus(Qt::OtherFocusReason);
}

}  // namespace

const char kUnsavedEditQuestion[] = "Die Eingabe ist noch nicht gespeichert. Speichern?";

std::shared_ptr<data::DATASERVER> PageServer(Object* owner, std::shared_ptr<data::DATASERVER> server) {
  if (server) return server;
  if (auto* window = dynamic_cast<gui::DATAWINDOW*>(owner)) return window->Server();
  return nullptr;
}

// ------------------------------------------------------------------ browser

ClassInfo& EntryBrowser::StaticClass() {
  static ClassInfo info = rt::ClassTable("ENTRYBROWSER", &DATABROWSER::StaticClass())
                              .Def<&EntryBrowser::CellDoubleClick>("CELLDOUBLECLICK");
  return info;
}

DataEntryWindow* EntryBrowser::EntryWindow() const {
  auto* page = dynamic_cast<gui::Window*>(Owner());
  return page ? dynamic_cast<DataEntryWindow*>(page->Owner()) : nullptr;
}

void EntryBrowser::CellDoubleClick() {
  DataEntryWindow* window = EntryWindow();
  if (window == nullptr) return;
  auto* tabs = window->FormTabControl();
  if (tabs->SelectedTab() == tabs->GetSymbolFromIndex__(0)) tabs->SelectTab(tabs->GetSymbolFromIndex__(1));
}

long EntryBrowser::Dispatch(gui::Event& event) {
  if (event.message == gui::WM_COMMAND) {
    switch (event.NotifyCode()) {
      case gui::BRN_CELLDBLCLK:
        CellDoubleClick();
        break;
      case gui::BRN_CHAR:
        ShellStatusText(tessaral::GetShell(this),
                        "Gedrücktes Zeichen: "_a +
                            (event.lParam != 0 ? std::string(1, static_cast<char>(event.lParam)) : LastChar()));
        break;
      case gui::BRN_RBUTTONDOWN:
        if (auto* menu = dynamic_cast<MENDATA*>(ContextMenu().get())) menu->SHOWASPOPUP(EntryWindow());
        break;
      default:
        break;
    }
  }
  return DATABROWSER::Dispatch(event);
}

// -------------------------------------------------------------- browse page

EntryBrowsePage::EntryBrowsePage(Object* owner, const char* form, std::shared_ptr<data::DATASERVER> server)
    : tabWindow(owner, gui::ResourceId::Program(form)) {
  PreInit(owner, {});
  SetCaption("DataWindow Caption");
  if (auto used = PageServer(owner, std::move(server))) Use(used);
  PostInit(owner, {});
}

// ---------------------------------------------------------------- form page

Value EntryFormPage::Notify(int code, const Value& description) {
  if (code == data::kNotifyIntentToMove)
    if (auto* window = dynamic_cast<DataEntryWindow*>(Owner()); window != nullptr && window->Editing())
      return Value(false);
  return tabWindow::Notify(code, description);
}

Value EntryFormPage::GetField(const Value& field) {
  if (auto* window = dynamic_cast<DataEntryWindow*>(Owner())) return window->EditedField(field);
  return Server() ? Server()->FieldGet(field) : Value();
}

void EntryFormPage::PutField(const Value& field, const Value& value) {
  if (auto* window = dynamic_cast<DataEntryWindow*>(Owner()); window != nullptr && window->Editing()) {
    window->HoldField(field, value);
  } else if (Server()) {
    Server()->FieldPut(field, value);
  }
}

// ------------------------------------------------------------------ window

DataEntryWindow::DataEntryWindow(Object* owner, const char* form, const Value& extra)
    : dtaWindow(owner, gui::ResourceId::Program(form), extra) {}

ClassInfo& DataEntryWindow::StaticClass() {
  using W = DataEntryWindow;
  static ClassInfo info = rt::ClassTable("DATAENTRYWINDOW", &dtaWindow::StaticClass())
                              .Def<&W::ANSICHTFORMULAR>("ANSICHTFORMULAR")
                              .Def<&W::ANSICHTTABELLE>("ANSICHTTABELLE")
                              .Def<&W::PSHBROWSER>("PSHBROWSER")
                              .Def<&W::SELECTTITELPAGE>("SELECTTITELPAGE")
                              .Def<&W::PSHEDIT>("PSHEDIT")
                              .Def<&W::PSHADD>("PSHADD")
                              .Def<&W::PSHDELETEOK>("PSHDELETEOK")
                              .Def<&W::CHKEDIT>("CHKEDIT")
                              .Def<&W::CHKRECNOS>("CHKRECNOS")
                              .Def<&W::SETINFO>("SETINFO")
                              .Def<&W::FILLFORADD>("FILLFORADD")
                              .Def<&W::SetReadWrite>("SETREADWRITE")
                              .Def<&W::SetReadOnly>("SETREADONLY")
                              .Def<&W::ENABLEAFTEREDIT>("ENABLEAFTEREDIT")
                              .Def<&W::DISABLEBEFOREEDIT>("DISABLEBEFOREEDIT")
                              .Prop<&W::tabs_>("TABCONTROL")
                              .Prop<&W::LNEU_>("_LNEU")
                              .Prop<&W::CCAPTION_, &W::CCAPTION_>("_CCAPTION");
  return info;
}

void DataEntryWindow::SetFormParts(tessaral::tabStandard& tabs, EntryBrowsePage& browsePage,
                                   tessaral::tabWindow& formPage, gui::PushButton& close, gui::PushButton& edit,
                                   gui::PushButton& add) {
  tabs_ = &tabs;
  browsePage_ = &browsePage;
  formPage_ = &formPage;
  closeButton_ = &close;
  // "Sch&ließen" drops an edit: what a field holds never holds it up.
  close.SetCancels(true);
  editButton_ = &edit;
  addButton_ = &add;
  InstallPageKeys();
}

void DataEntryWindow::InstallPageKeys() {
  QWidget* widget = Handle();
  if (widget == nullptr) return;
  const auto install = [this, widget](const QList<QKeySequence>& keys, bool forward) {
    auto* shortcut = new QShortcut(widget);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    gui::ConnectProtected(shortcut, &QShortcut::activated, shortcut, [ref = gui::WindowRef(this), forward] {
      if (auto* window = dynamic_cast<DataEntryWindow*>(ref.Get())) window->SwitchPage(forward);
    });
  };
  install({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, true);
  // The window system reports Shift+Tab as a back tab.
  install({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
          false);
}

void DataEntryWindow::SwitchPage(bool forward) {
  // An open menu has the keys.
  if (tabs_ == nullptr || IsDestroyed() || QApplication::activePopupWidget() != nullptr) return;
  auto keep = weak_from_this().lock();
  using Tabs = tessaral::tabStandard;
  const Symbol current = tabs_->SelectedTab();
  Symbol next = tabs_->SearchTab(Value(forward ? Tabs::kNext : Tabs::kPrevious));
  if (next == current) next = tabs_->SearchTab(Value(forward ? Tabs::kFirst : Tabs::kLast));
  if (next == current || next.IsEmpty()) return;
  tabs_->ChooseTab(next);
  // The keys go on from the tabs, as after the arrow keys on them.
  if (!IsDestroyed() && tabs_->SelectedTab() == next) tabs_->SetFocus();
}

Symbol DataEntryWindow::BrowsePageName() const { return tabs_->GetSymbolFromIndex__(0); }
Symbol DataEntryWindow::FormPageName() const { return tabs_->GetSymbolFromIndex__(1); }

void DataEntryWindow::InitRecordCommands() {
  ADATENSATZBEFEHLE_ = {Symbol("GOTOP"),  Symbol("SKIPPREVIOUS"), Symbol("SKIPNEXT"),
                        Symbol("GOBOTTOM"), Symbol("PSHADD"),     Symbol("PSHDELETE")};
  ANURHILFE_ = {Symbol("HILFE")};
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true, ADATENSATZBEFEHLE_);
}

void DataEntryWindow::UseShellContextMenu() {
  auto* shell = dynamic_cast<gui::Window*>(Owner());
  if (shell == nullptr || !browsePage_->browser) return;
  browsePage_->browser->SetContextMenu(shell->Menu());
  if (auto* menu = dynamic_cast<MENDATA*>(shell->Menu().get())) menu->CONTEXTMENUNO(2);
}

gui::MENU* DataEntryWindow::OwnerMenu() const {
  auto* owner = dynamic_cast<gui::Window*>(Owner());
  return owner ? owner->Menu().get() : nullptr;
}

void DataEntryWindow::StatusText(const std::string& text) const { ShellStatusText(Owner(), text); }

void DataEntryWindow::Hint(const std::string& text) const {
  tessaral::Info__(text);
  StatusText(text);
}

void DataEntryWindow::Hint(const std::string& text, gui::Control& field) {
  Hint(text);
  if (tabs_ != nullptr && tabs_->SelectedTab() != FormPageName()) tabs_->SelectTab(FormPageName());
  field.SetFocus();
  if (auto* edit = dynamic_cast<gui::Edit*>(&field)) edit->SelectAll();
}

std::string DataEntryWindow::EmptiedAmountHint(const gui::Edit& edit, const std::string& heading,
                                              const std::string& amount) {
  if (!rt::AllTrim(edit.TextValue()).empty()) return {};
  return "HINWEIS ZUM " + heading + ":\r\nDas Feld ist leer. Bitte geben Sie " + amount +
         " ein (für null: 0,00)."_a;
}

void DataEntryWindow::RefreshBrowser() {
  if (browsePage_ && browsePage_->browser) browsePage_->browser->Refresh();
}

void DataEntryWindow::CommitRecord() {
  if (editSnapshot_) return;
  formPage_->Gather__();
  if (Server()) Server()->Commit();
}

void DataEntryWindow::StoreOnClose() {
  if (!editSnapshot_) {
    CommitRecord();
    return;
  }
  ForgetEdit();
}

void DataEntryWindow::ForgetEdit() {
  heldFields_.clear();
  const bool wasNew = editSnapshot_ && editSnapshot_->isNew;
  editSnapshot_.reset();
  // A new record was never in the table: the window stands on the last one.
  if (const auto& server = Server(); server && wasNew) server->GoBottom();
  // The form's edits forget what was typed and show the record again; the
  // server has nothing of the edit to drop.
  UndoAll();
}

gui::Edit* DataEntryWindow::FormEditOf(int pos) const {
  const auto& server = Server();
  for (gui::Control* control : formPage_->Controls()) {
    auto* edit = dynamic_cast<gui::Edit*>(control);
    if (edit != nullptr && edit->GetBinding().server == server && server->FieldPos(edit->BoundField()) == pos)
      return edit;
  }
  return nullptr;
}

Value DataEntryWindow::EditedField(const Value& field) {
  const auto& server = Server();
  if (!server) return {};
  const int pos = server->FieldPos(field);
  if (pos == 0 || !editSnapshot_) return server->FieldGet(field);
  if (gui::Edit* edit = FormEditOf(pos)) {
    // What was typed is read into the edit's value first.
    const Value value = edit->GetValue();
    if (edit->ValueChanged()) return value;
  }
  if (const auto held = heldFields_.find(pos); held != heldFields_.end()) return held->second;
  const std::vector<Value>& fields = editSnapshot_->fields;
  return static_cast<std::size_t>(pos) <= fields.size() ? fields[static_cast<std::size_t>(pos - 1)] : Value();
}

void DataEntryWindow::HoldField(const Value& field, const Value& value) {
  const auto& server = Server();
  if (!server || !editSnapshot_) return;
  const int pos = server->FieldPos(field);
  if (pos == 0) return;
  if (gui::Edit* edit = FormEditOf(pos)) {
    // The edit holds it as typed: the save writes it with the others.
    edit->SetValue(value);
    heldFields_.erase(pos);
  } else {
    heldFields_[pos] = value;
  }
  SETINFO();
  StatusText("Datensatz wurde verändert!"_a);
}

void DataEntryWindow::CREATEBROWSER(EntryBrowsePage& page, const std::shared_ptr<data::DATASERVER>& server,
                                    const std::vector<BrowserColumnDef>& columns) {
  page.Use(server);
  auto browser = NewBrowser(page);
  page.browser = browser;
  for (const BrowserColumnDef& def : columns) browser->AddColumn(NewColumn(def));
  page.SetBrowser(browser);
  page.ViewTable();
  browser->SetStandardStyle(gui::GBSREADONLY);
  browser->Use(server);
  browser->Refresh();
}

void DataEntryWindow::Show(int showState) {
  dtaWindow::Show(showState);
  tabs_->SelectTab(BrowsePageName());
}

void DataEntryWindow::Activate(Event& event) {
  dtaWindow::Activate(event);
  ShowFileAsItIs();
  if (auto* shell = ShellOf(*this)) shell->EnableToolbarControls();
}

void DataEntryWindow::ShowFileAsItIs() {
  // Another station may have saved or deleted a record since the list and
  // the form were read. Not while a record is edited: the edit stays.
  if (!ReadOnly() || IsDestroyed()) return;
  // The clerk stopped a wait for another station and has not acted since:
  // the window shows what it showed, as reading it now would start the
  // same wait again at once. Nor does a reading begin while this one waits
  // (its wait handles the window's events, an activation among them).
  if (tessaral::WaitStoppedByClerk() || showingFile_) return;
  showingFile_ = true;
  struct Shown {
    bool& showing;
    ~Shown() { showing = false; }
  } shown{showingFile_};
  try {
    if (data::DBSERVER* table = TableOf(Server()); table != nullptr && table->Used()) Server()->Refresh();
    RefreshBrowser();
  } catch (const dbf::RefusedError&) {
    // A wait for another station: its box offers to try again.
    throw;
  } catch (const rt::RuntimeError& error) {
    // A file that cannot be read as it is now (changed beneath the window
    // by another program) is said once, not at every activation, which the
    // box's own closing brings about again.
    const std::string reason = os::DisplayPathsIn(error.what());
    if (reason == unreadable_) return;
    unreadable_ = reason;
    tessaral::Info__(tessaral::WithReason(
        "Die Datei dieses Fensters kann nicht gelesen werden. Bitte schließen Sie das Fenster und öffnen Sie die "_a
        "Datei erneut."_a,
        reason));
    return;
  }
  unreadable_.clear();
}

void DataEntryWindow::Deactivate(Event& event) {
  dtaWindow::Deactivate(event);
  if (auto* shell = ShellOf(*this)) shell->DisableToolbarControls();
}

void DataEntryWindow::TabSelect(Event& event) {
  dtaWindow::TabSelect(event);
  const int position = tabs_->GetIndexFromSymbol__(tabs_->SelectedTab()) + 1;
  if (position >= 1 && position <= 3) {
    SelectRecordPage();
    CommitRecord();
    if (position == 1) RefreshBrowser();
  } else if (position >= 4 && position <= 7) {
    SELECTTITELPAGE();
  }
}

void DataEntryWindow::SelectRecordPage() {
  // While a record is edited the menu offers only the help item: moving to
  // another record from the menu or the tool bar would leave the edited one
  // unchecked. This holds also after a save that failed its checks.
  if (!ReadOnly()) return;
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true, ADATENSATZBEFEHLE_);
  if (auto* shell = ShellOf(*this)) shell->EnableToolbarControls();
}

void DataEntryWindow::SELECTTITELPAGE() {
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, false, ADATENSATZBEFEHLE_);
  if (auto* shell = ShellOf(*this)) shell->DisableToolbarControls();
}

void DataEntryWindow::ANSICHTFORMULAR() {
  tabs_->SelectTab(FormPageName());
  if (auto* shell = dynamic_cast<gui::Window*>(tessaral::GetShell(this)))
    shell->SetCaption("Umschaltung in die zweite Lasche");
  SelectRecordPage();
  if (gui::MENU* menu = OwnerMenu()) {
    menu->UncheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTTABELLE")));
    menu->CheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTFORMULAR")));
  }
}

void DataEntryWindow::ANSICHTTABELLE() {
  tabs_->SelectTab(BrowsePageName());
  if (auto* shell = dynamic_cast<gui::Window*>(tessaral::GetShell(this)))
    shell->SetCaption("Umschaltung in die erste Lasche");
  SelectRecordPage();
  if (gui::MENU* menu = OwnerMenu()) {
    menu->CheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTTABELLE")));
    menu->UncheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTFORMULAR")));
  }
}

void DataEntryWindow::PSHBROWSER() {
  tabs_->SelectTab(BrowsePageName());
  RefreshBrowser();
}

void DataEntryWindow::MenuCommand(Event& event) {
  gui::MENU* menu = event.menu;
  const data::HyperLabel* label = menu ? menu->GetHyperLabel(static_cast<int>(event.CommandId())) : nullptr;
  if (label) {
    const Symbol page("tab" + label->Name());
    if (tabs_->GetIndexFromSymbol__(page) >= 0) {
      tabs_->SelectTab(page);
      return;
    }
  }
  auto current = tabs_->CurrentPage();
  auto* dataPage = dynamic_cast<gui::DATAWINDOW*>(current.get());
  if (!dataPage || !dataPage->Browser()) return;
  gui::MENU* context = dataPage->Browser()->ContextMenu().get();
  const data::HyperLabel* item = context ? context->GetHyperLabel(static_cast<int>(event.CommandId())) : nullptr;
  if (!item) return;
  if (current->hasMethod(item->NameSym())) {
    current->send(item->NameSym());
  } else if (hasMethod(item->NameSym())) {
    // "Neu" and "Löschen" of the context menu are the window's own.
    send(item->NameSym());
  }
}

long DataEntryWindow::Dispatch(Event& event) {
  if (RefuseWindowCommand(*this, event)) return 1;
  return dtaWindow::Dispatch(event);
}

Value DataEntryWindow::Notify(int code, const Value& description) {
  // An edit stays on its record until it is saved (EntryFormPage).
  if (code == data::kNotifyIntentToMove && Editing()) return Value(false);
  const Value result = dtaWindow::Notify(code, description);
  const auto& server = Server();
  if (!server) return result;
  server->SuspendNotification();
  const std::uint32_t recno = server->RecNo();
  server->Skip(-1);
  const bool atBegin = server->BoF();
  server->GoTo(recno);
  server->Skip(1);
  const bool atEnd = server->EoF();
  server->GoTo(recno);
  const std::uint32_t count = server->RecCount();
  server->GoTo(recno);
  server->ResetNotification();

  std::string text = count == 0 ? "Datenbank ist leer!" : "";
  if (code == data::kNotifyFieldChange) {
    // An edit is stored by its save only.
    if (!editSnapshot_) server->Commit();
    if (auto* shell = ShellOf(*this)) shell->UpdateChildren(*this);
    SETINFO();
    text = "Datensatz wurde verändert!"_a;
  } else if (code >= data::kNotifyRecordChange && code <= data::kNotifyGoTop) {
    SETINFO();
    text = server->Deleted() ? "Gelöscht"_a : atBegin ? "Dateianfang" : atEnd ? "Dateiende" : "Mittendrin";
  }
  StatusText(text);
  return result;
}

bool DataEntryWindow::QueryClose(Event&) {
  if (ReadOnly() || editDropped_) return true;
  auto keep = weak_from_this().lock();
  gui::TEXTBOX question(Handle(), "Quorvell", std::string(kUnsavedEditQuestion),
                        gui::kBoxYesNoCancel | gui::kBoxIconQuestion);
  switch (question.Show()) {
    case gui::BoxReply::Yes:
      // The window's own save with its checks; a failed check has shown its
      // message and left the edit state on.
      PSHEDIT();
      return !IsDestroyed() && ReadOnly();
    case gui::BoxReply::No:
      DropEdit();
      return true;
    default: return false;
  }
}

bool DataEntryWindow::FormRefusesUnreadableValue() {
  for (gui::Control* control : formPage_->Controls()) {
    auto* edit = dynamic_cast<tessaral::sleStandard*>(control);
    if (edit != nullptr && edit->RefuseUnreadableValue()) return true;
  }
  return false;
}

void DataEntryWindow::DiscardEdit() {
  if (!editSnapshot_) return;
  editDropped_ = true;
  try {
    ForgetEdit();
  } catch (const rt::RuntimeError&) {
    // Nothing of the edit was written: the program ends all the same.
    editSnapshot_.reset();
  }
}

void DataEntryWindow::DropEdit() {
  ForgetEdit();
  editDropped_ = true;
}

void DataEntryWindow::CloseRefused() {
  if (!editDropped_) return;
  editDropped_ = false;
  if (ReadOnly()) return;
  StoreOnClose();
  SetReadOnly();
}

int DataEntryWindow::CountRecords() {
  const auto& server = Server();
  if (!server) return 0;
  const std::uint32_t recno = server->RecNo();
  server->SuspendNotification();
  // The notifications come back also when reading the file fails.
  struct Resume {
    data::DATASERVER& server;
    ~Resume() { server.ResetNotification(); }
  } resume{*server};
  int count = 0;
  server->GoTop();
  while (!server->EoF()) {
    ++count;
    if (!server->Skip(1)) break;
  }
  server->GoTo(recno);
  return count;
}

bool DataEntryWindow::CHKEDIT() {
  if (CountRecords() > 0) return true;
  tessaral::Info__("Die Datenbank ist leer! Fügen Sie bitte zunächst einen neuen Datensatz ein."_a);
  return false;
}

bool DataEntryWindow::CHKRECNOS() {
  CountRecords();
  return true;
}

void DataEntryWindow::SetReadWrite() {
  if (const auto& server = Server(); server && !editSnapshot_) {
    EditSnapshot snapshot{server->RecNo(), newForEdit_, {}};
    for (int i = 1; i <= server->FCount(); ++i)
      snapshot.fields.push_back(server->FieldGet(Value(i)));
    editSnapshot_ = std::move(snapshot);
    heldFields_.clear();
    // The edit starts from the record as it is: nothing typed before is
    // left in the form.
    formPage_->Scatter__();
    editImage_ = newForEdit_ ? std::nullopt : ReadImage();
  }
  newForEdit_ = false;
  tessaral::dtaAbstract::SetReadWrite();
  SetReadOnlyFlag(false);
  formPage_->SetReadWrite();
  browsePage_->SetReadWrite();
  if (DisablesBrowsePageWhileEditing()) browsePage_->Disable();
  RefreshBrowser();
  editButton_->SetCaption(SaveCaption());
  closeButton_->Disable();
  editButton_->Enable();
  addButton_->Disable();
  EditStateControls(true);
  SetCaption("Datensatz in Bearbeitung...");
  SetModal(true);
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, false, std::nullopt, ANURHILFE_);
  // Typing goes to the form's first field (the pages' switch leaves the
  // focus on their first control, a label).
  formPage_->FocusFirstEdit();
}

void DataEntryWindow::SetReadOnly() {
  const QPointer<QWidget> focused = FocusWithin(Handle());
  editSnapshot_.reset();
  heldFields_.clear();
  editImage_.reset();
  tessaral::dtaAbstract::SetReadOnly();
  SetReadOnlyFlag(true);
  formPage_->SetReadOnly();
  browsePage_->SetReadOnly();
  browsePage_->Enable();
  editButton_->SetCaption("B&earbeiten");
  closeButton_->Enable();
  editButton_->Enable();
  addButton_->Enable();
  EditStateControls(false);
  KeepFocusInWindow(Handle(), focused, editButton_->Handle());
  if (!CCAPTION_.empty()) {
    SetCaption(CCAPTION_);
  } else {
    CCAPTION_ = Caption();
  }
  SetModal(false);
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true);
  // Last: reading the list may fail (a full disk), the state has changed.
  RefreshBrowser();
}

void DataEntryWindow::PSHADD() {
  CHKRECNOS();
  const auto& server = Server();
  if (!server) return;
  // The new record is edited past the last one, blank; its save appends
  // it, so that no other station meets a record nobody saved.
  server->SuspendNotification();
  server->GoBottom();
  server->Skip(1);
  LNEU_ = true;
  newForEdit_ = true;
  FILLFORADD();
  tabs_->SelectTab(FormPageName());
  server->ResetNotification();
  RefreshBrowser();
  Notify(data::kNotifyGoTop);
  PSHEDIT();
}

void DataEntryWindow::PSHDELETEOK() {
  const auto& server = Server();
  if (!server) return;
  server->SuspendNotification();
  const std::uint32_t recno = server->RecNo();
  server->Skip(1);
  const std::uint32_t following = server->EoF() ? 0 : server->RecNo();
  server->GoTo(recno);
  server->ResetNotification();
  if (!LockRecord()) return;
  try {
    server->Delete();
    server->Commit();
  } catch (...) {
    // Nothing of the delete stays to be stored by a later commit, unlock
    // or close, and the record is free again.
    if (data::DBSERVER* table = TableOf(server)) {
      try {
        table->DropChanges();
      } catch (const rt::RuntimeError&) {
        // The error that ended the delete is the one reported.
      }
    }
    UnlockRecords();
    throw;
  }
  UnlockRecords();
  if (following != 0) {
    server->GoTo(following);
  } else {
    server->GoBottom();
  }
  RefreshBrowser();
  Notify(data::kNotifyGoTop);
}

// ------------------------------------------------------------- shared use

std::optional<DataEntryWindow::RecordImage> DataEntryWindow::ReadImage() const {
  data::DBSERVER* table = TableOf(Server());
  if (table == nullptr || !table->Used() || table->EoF()) return std::nullopt;
  const platform::dbf::WorkArea& area = table->Area();
  RecordImage image{table->RecNo(), area.Deleted(), {}};
  for (int pos = 1; pos <= area.FCount(); ++pos) image.fields.emplace_back(area.FieldBytes(pos));
  return image;
}

bool DataEntryWindow::LockRecord() {
  data::DBSERVER* table = TableOf(Server());
  if (table == nullptr) return true;
  if (tessaral::Sy_DBRlock(*table, kRecordLockAttempts)) return true;
  Hint(RecordInUseText());
  return false;
}

void DataEntryWindow::UnlockRecords() {
  if (data::DBSERVER* table = TableOf(Server())) table->Unlock();
}

DataEntryWindow::RecordTaken DataEntryWindow::TakeEditedRecord(const std::string& changed,
                                                               const std::string& deleted) {
  data::DBSERVER* table = TableOf(Server());
  if (table == nullptr) return RecordTaken::kAsRead;
  const auto append = [&](const std::vector<Value>& fields) {
    lastBeforeAppend_ = table->LastRec();
    table->SuspendNotification();
    bool appended = false;
    try {
      appended = table->Append();
      if (appended)
        for (std::size_t i = 0; i < fields.size(); ++i) table->FieldPut(Value(static_cast<int>(i + 1)), fields[i]);
    } catch (...) {
      table->ResetNotification();
      throw;
    }
    table->ResetNotification();
    if (!appended) Hint(AppendFailedHint());
    return appended ? RecordTaken::kAsNew : RecordTaken::kKept;
  };
  if (editSnapshot_ && editSnapshot_->isNew) return append({});
  if (!LockRecord()) return RecordTaken::kKept;
  // The lock has read the record again.
  const std::optional<RecordImage> now = ReadImage();
  if (!now || !editImage_ || now->recno != editImage_->recno || *now == *editImage_) return RecordTaken::kAsRead;
  if (now->deleted && !editImage_->deleted) {
    UnlockRecords();
    if (AskYesNo(deleted) != gui::BoxReply::Yes) return RecordTaken::kDropped;
    // A new record with the fields the deleted one held; the save then
    // writes the edit into it.
    std::vector<Value> fields;
    for (int pos = 1; pos <= table->FCount(); ++pos) fields.push_back(table->FieldGet(Value(pos)));
    return append(fields);
  }
  if (AskYesNo(changed) == gui::BoxReply::Yes) return RecordTaken::kAsRead;
  UnlockRecords();
  return RecordTaken::kKept;
}

bool DataEntryWindow::StoreEdit(const std::string& changed, const std::string& deleted,
                                const std::function<void()>& complete) {
  const auto& server = Server();
  if (!server) return false;
  RecordTaken taken = RecordTaken::kKept;
  lastBeforeAppend_ = ~std::uint32_t{0};
  try {
    taken = TakeEditedRecord(changed, deleted);
  } catch (...) {
    // An append that failed in its midst goes as a failed save does.
    DropSaveChanges(RecordTaken::kAsNew);
    throw;
  }
  if (taken == RecordTaken::kKept) return false;
  if (taken == RecordTaken::kDropped) {
    ForgetEdit();
    SetReadOnly();
    return true;
  }
  // The form's edits keep what was typed while the record is written: no
  // field change reaches them, and none commits on its own.
  server->SuspendNotification();
  bool written = false;
  try {
    for (const auto& [pos, value] : heldFields_) server->FieldPut(Value(pos), value);
    written = formPage_->Gather__();
    if (written) {
      if (complete) complete();
      server->Commit();
    }
  } catch (...) {
    DropSaveChanges(taken);
    server->ResetNotification();
    throw;
  }
  if (!written) {
    // A value the server refused (its Status says why): nothing is stored.
    const auto status = server->Status();
    const std::string reason = status ? status->Description() : std::string();
    DropSaveChanges(taken);
    server->ResetNotification();
    if (!reason.empty()) Hint(reason);
    return false;
  }
  heldFields_.clear();
  UnlockRecords();
  server->ResetNotification();
  // The edit is stored: the window browses again before anything shows it
  // (a failure in the showing leaves no edit to be saved twice).
  SetReadOnly();
  // The form shows the record as stored; nothing typed is left over.
  formPage_->Scatter__();
  // What was written reaches the other windows on the file.
  Notify(data::kNotifyFieldChange);
  return true;
}

void DataEntryWindow::DropSaveChanges(RecordTaken taken) {
  data::DBSERVER* table = TableOf(Server());
  if (table == nullptr) return;
  // The form's edits keep what was typed: they hear nothing of this.
  table->SuspendNotification();
  struct Resume {
    data::DBSERVER* table;
    ~Resume() { table->ResetNotification(); }
  } resume{table};
  // Nothing of the failed save may reach the table: what waits to be
  // stored is given up before the locks go (a release stores what waits).
  try {
    table->DropChanges();
    if (taken == RecordTaken::kAsNew && table->RecNo() > lastBeforeAppend_ && !table->EoF()) {
      // The record appended for the save stays counted, blank: marked
      // deleted, no statement and no list shows it.
      try {
        table->Delete();
        table->Commit();
      } catch (const rt::RuntimeError&) {
        table->DropChanges();
      }
    }
  } catch (const rt::RuntimeError&) {
    // The error that ended the save is the one reported.
  }
  UnlockRecords();
  // The edit goes on where it stood: a new record past the last one, the
  // record deleted meanwhile (so that the next save asks again).
  if (taken == RecordTaken::kAsNew && editSnapshot_) {
    try {
      table->GoTo(editSnapshot_->isNew ? table->LastRec() + 1 : editSnapshot_->recno);
    } catch (const rt::RuntimeError&) {
      // It stays where the failure left it.
    }
  }
}

}  // namespace quorvell

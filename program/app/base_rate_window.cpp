#include "program/app/base_rate_window.h"

#include "library/dialogs/form_controls.h"
#include "library/dialogs/window_functions.h"
#include "library/shell/menu_functions.h"
#include "library/shell/win_shell_abstract.h"
#include "library/util/message_box.h"
#include "platform/data/db_server.h"
#include "platform/gui/box.h"
#include "platform/gui/image_list.h"
#include "platform/gui/picture.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/pictures.h"
#include "program/app/window_command_refusal.h"
#include "program/calc/conv_var.h"

namespace quorvell {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace data = platform::data;
using rt::Args;
using rt::ClassInfo;
using rt::Object;
using rt::Symbol;
using rt::Value;

const Symbol kBrowsePage("TABBZSATZBROWSE");
const Symbol kFormPage("TABBZSATZFORM");

std::shared_ptr<data::DATASERVER> ServerOf(const Value& value) {
  return value.IsNil() ? nullptr : std::dynamic_pointer_cast<data::DATASERVER>(value.AsObject());
}

// The given server, else the owner's (a data window's) server.
std::shared_ptr<data::DATASERVER> PageServer(Object* owner, std::shared_ptr<data::DATASERVER> server) {
  if (server) return server;
  if (auto* window = dynamic_cast<gui::DATAWINDOW*>(owner)) return window->Server();
  return nullptr;
}

tessaral::winShellAbstract* ShellOf(const gui::Window& window) {
  return dynamic_cast<tessaral::winShellAbstract*>(window.Owner());
}

void ShellStatusText(Object* shellObject, const std::string& text) {
  if (auto* shell = dynamic_cast<gui::ShellWindow*>(shellObject))
    if (auto bar = shell->StatusBar()) bar->SetControlText(text);
}

}  // namespace

const std::string& BaseRateNotAvailableText() {
  static const std::string text = "Diese Funktion steht für die Basiszinsdatei nicht zur Verfügung!"_a;
  return text;
}

// ------------------------------------------------------------------ columns

ClassInfo& COLBZSATZTAB::StaticClass() {
  static ClassInfo info("COLBZSATZTAB", &DATACOLUMN::StaticClass());
  return info;
}

// ------------------------------------------------------------------ browser

ClassInfo& BRWBZSATZTAB::StaticClass() {
  static ClassInfo info = ClassInfo("BRWBZSATZTAB", &DATABROWSER::StaticClass())
                              .Def<BRWBZSATZTAB>("CELLDOUBLECLICK", [](BRWBZSATZTAB& b, Args) {
                                b.CellDoubleClick();
                                return b.Self();
                              });
  return info;
}

void BRWBZSATZTAB::CellDoubleClick() {
  auto* page = dynamic_cast<gui::Window*>(Owner());
  if (!page) return;
  auto* window = dynamic_cast<DTATABBZSATZ_WD*>(page->Owner());
  if (window && window->oDCTABCONTROL->SelectedTab() == kBrowsePage) window->oDCTABCONTROL->SelectTab(kFormPage);
}

long BRWBZSATZTAB::Dispatch(gui::Event& event) {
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
        if (auto* menu = dynamic_cast<MENDATA*>(ContextMenu().get())) {
          auto* page = dynamic_cast<gui::Window*>(Owner());
          menu->SHOWASPOPUP(page ? dynamic_cast<gui::Window*>(page->Owner()) : nullptr);
        }
        break;
      default:
        break;
    }
  }
  return DATABROWSER::Dispatch(event);
}

// -------------------------------------------------------------------- pages

TABBZSATZBROWSE::TABBZSATZBROWSE(Object* owner, std::shared_ptr<data::DATASERVER> server)
    : tabWindow(owner, gui::ResourceId::Program("TABBZSATZBROWSE")) {
  PreInit(owner, {});
  SetCaption("DataWindow Caption");
  if (auto used = PageServer(owner, std::move(server))) Use(used);
  PostInit(owner, {});
}

ClassInfo& TABBZSATZBROWSE::StaticClass() {
  static ClassInfo info("TABBZSATZBROWSE", &tabWindow::StaticClass());
  return info;
}

TABBZSATZFORM::TABBZSATZFORM(Object* owner, std::shared_ptr<data::DATASERVER> server)
    : tabWindow(owner, gui::ResourceId::Program("TABBZSATZFORM")) {
  PreInit(owner, {});
  oDCSC_VONDATUM = tessaral::BindControl<tessaral::txtStandard>(*this, 100, "SC_VONDATUM", "&von Datum:");
  oDCBZVON = std::make_shared<tessaral::sleStandard>(*this, 101);
  oDCBZVON->SetHyperLabel(gui::HyperLabel("BZVON", "Datum:", "", "IDH_vondatum"));
  oDCTXTVONDATUMSFORMAT = tessaral::BindControl<tessaral::txtStandard>(*this, 102, "TXTVONDATUMSFORMAT", "(TT.MM.JJJJ)");
  oDCSC_BASISZINZ = tessaral::BindControl<tessaral::txtStandard>(*this, 103, "SC_BASISZINZ", "&Basiszins:");
  oDCBZSATZ = std::make_shared<tessaral::sleStandard>(*this, 104);
  oDCBZSATZ->SetHyperLabel(gui::HyperLabel("BZSATZ", "Basiszins:", "", "IDH_Basiszinssatz"));
  SetCaption("DataWindow Caption");
  if (auto used = PageServer(owner, std::move(server))) Use(used);
  PostInit(owner, {});
}

ClassInfo& TABBZSATZFORM::StaticClass() {
  using F = TABBZSATZFORM;
  auto field = [](const char* name, Value F::*copy) {
    return std::make_pair(
        [name](F& f) { return f.Server() ? f.Server()->FieldGet(Value(Symbol(name))) : Value(); },
        [name, copy](F& f, const Value& v) {
          if (f.Server()) f.Server()->FieldPut(Value(Symbol(name)), v);
          f.*copy = v;
        });
  };
  static ClassInfo info = [&] {
    auto bzvon = field("BZVON", &F::BZVON_);
    auto bzsatz = field("BZSATZ", &F::BZSATZ_);
    return ClassInfo("TABBZSATZFORM", &tabWindow::StaticClass())
        .Prop<F>("BZVON", bzvon.first, bzvon.second)
        .Prop<F>("BZSATZ", bzsatz.first, bzsatz.second);
  }();
  return info;
}

// ------------------------------------------------------------------- form

DTATABBZSATZ_WD::DTATABBZSATZ_WD(Object* owner, const Value& extra, std::shared_ptr<data::DATASERVER> server)
    : dtaWindow(owner, gui::ResourceId::Program("DTATABBZSATZ_WD"), extra) {
  PreInit(owner, extra);
  oCCPSHCLOSE = tessaral::BindControl<gui::PushButton>(*this, 100, "PSHCLOSE", "Sch&ließen"_a);
  oDCTABCONTROL = std::make_shared<tessaral::tabStandard>(*this, 101);
  oDCTABCONTROL->SetHyperLabel(gui::HyperLabel("TABCONTROL", ""));
  oCCPSHEDIT = tessaral::BindControl<gui::PushButton>(*this, 102, "PSHEDIT", "B&earbeiten");
  oCCPSHADD = tessaral::BindControl<gui::PushButton>(*this, 103, "PSHADD", "&Neu");
  oCCPSHBROWSER = tessaral::BindControl<gui::PushButton>(*this, 104, "PSHBROWSER", "&Browser");
  if (server) Use(server);
  oTABBZSATZBROWSE = std::make_shared<TABBZSATZBROWSE>(this, server);
  oTABBZSATZFORM = std::make_shared<TABBZSATZFORM>(this, server);
  oDCTABCONTROL->AppendTab(kBrowsePage, "&1 Basiszinssätze"_a, oTABBZSATZBROWSE);
  oDCTABCONTROL->AppendTab(kFormPage, "&2 Formular", oTABBZSATZFORM);
  oDCTABCONTROL->SelectTab(kBrowsePage);
  PostInit(owner, extra);
}

ClassInfo& DTATABBZSATZ_WD::StaticClass() {
  static ClassInfo info = ClassInfo("DTATABBZSATZ_WD", &dtaWindow::StaticClass())
                              .Prop<DTATABBZSATZ_WD>("TABCONTROL", [](DTATABBZSATZ_WD& w) {
                                return Value(std::static_pointer_cast<Object>(w.oDCTABCONTROL));
                              });
  return info;
}

// --------------------------------------------------------------- behaviour

DTATABBZSATZ::DTATABBZSATZ(Object* owner, const Value& extra, std::shared_ptr<data::DATASERVER> server)
    : DTATABBZSATZ_WD(owner, extra, server) {
  if (const auto icon = rt::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Basiszinssätze-Fenster von "_a + rt::AppText("CAPTION"));
  LNEU_ = false;
  ADATENSATZBEFEHLE_ = {Symbol("GOTOP"),  Symbol("SKIPPREVIOUS"), Symbol("SKIPNEXT"),
                        Symbol("GOBOTTOM"), Symbol("PSHADD"),     Symbol("PSHDELETE")};
  ANURHILFE_ = {Symbol("HILFE")};
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true, ADATENSATZBEFEHLE_);
  if (auto* db = dynamic_cast<data::DBSERVER*>(Server().get())) db->SetOrder(Value("bzvon"));
  CREATEBROWSER(*oTABBZSATZBROWSE, Server(),
                {{"von Datum", Symbol("BZVON"), 10}, {"Basiszinssatz", Symbol("BZSATZ"), 13}});
  if (auto* shell = dynamic_cast<gui::Window*>(Owner()); shell && oTABBZSATZBROWSE->browser) {
    oTABBZSATZBROWSE->browser->SetContextMenu(shell->Menu());
    if (auto* menu = dynamic_cast<MENDATA*>(shell->Menu().get())) menu->CONTEXTMENUNO(2);
  }
  auto images = std::make_shared<gui::ImageList>(gui::Dimension{16, 16});
  images->Add(ICOBROWSE());
  images->Add(ICOFORM());
  oDCTABCONTROL->SetImageList(images);
  oDCTABCONTROL->SetTabImage(kBrowsePage, 1);
  oDCTABCONTROL->SetTabImage(kFormPage, 2);
  oDCTABCONTROL->AddTipText(kBrowsePage, "Basiszinssätze Browser"_a);
  oDCTABCONTROL->AddTipText(kFormPage, "Basiszinssatz Formular");
  SetNonResize();
  SetReadOnly();
  Notify(5);
}

ClassInfo& DTATABBZSATZ::StaticClass() {
  using W = DTATABBZSATZ;
  auto none = [](void (W::*method)()) {
    return [method](W& w, Args) {
      (w.*method)();
      return w.Self();
    };
  };
  static ClassInfo info = ClassInfo("DTATABBZSATZ", &DTATABBZSATZ_WD::StaticClass())
                              .Def<W>("ANSICHTFORMULAR", none(&W::ANSICHTFORMULAR))
                              .Def<W>("ANSICHTTABELLE", none(&W::ANSICHTTABELLE))
                              .Def<W>("PSHBROWSER", none(&W::PSHBROWSER))
                              .Def<W>("SELECTDATAPAGEON", none(&W::SELECTDATAPAGEON))
                              .Def<W>("PSHEDIT", none(&W::PSHEDIT))
                              .Def<W>("PSHADD", none(&W::PSHADD))
                              .Def<W>("PSHDELETE", none(&W::PSHDELETE))
                              .Def<W>("PSHDELETEOK", none(&W::PSHDELETEOK))
                              .Def<W>("CHKEDIT", [](W& w, Args) { return Value(w.CHKEDIT()); })
                              .Def<W>("CHKRECNOS", [](W& w, Args) { return Value(w.CHKRECNOS()); })
                              .Def<W>("PSHSAVE", none(&W::PSHSAVE))
                              .Def<W>("PSHSAVEAS", none(&W::PSHSAVEAS))
                              .Def<W>("PSHREORG", none(&W::PSHREORG))
                              .Def<W>("PSHCLOSE", none(&W::PSHCLOSE))
                              .Def<W>("SETINFO", none(&W::SETINFO))
                              .Def<W>("FILLFORADD", none(&W::FILLFORADD))
                              .Def<W>("SETREADWRITE", none(&W::SetReadWrite))
                              .Def<W>("SETREADONLY", none(&W::SetReadOnly))
                              .Prop<W>("_LNEU", [](W& w) { return Value(w.LNEU_); })
                              .Prop<W>("_CCAPTION", [](W& w) { return Value(w.CCAPTION_); });
  return info;
}

gui::MENU* DTATABBZSATZ::OwnerMenu() const {
  auto* owner = dynamic_cast<gui::Window*>(Owner());
  return owner ? owner->Menu().get() : nullptr;
}

void DTATABBZSATZ::StatusText(const std::string& text) const { ShellStatusText(Owner(), text); }

void DTATABBZSATZ::RefreshBrowser() {
  if (oTABBZSATZBROWSE->browser) oTABBZSATZBROWSE->browser->Refresh();
}

void DTATABBZSATZ::CREATEBROWSER(TABBZSATZBROWSE& page, const std::shared_ptr<data::DATASERVER>& server,
                                 const std::vector<BrowserColumnDef>& columns) {
  page.Use(server);
  auto browser = std::make_shared<BRWBZSATZTAB>(page);
  page.browser = browser;
  for (const BrowserColumnDef& def : columns)
    browser->AddColumn(std::make_shared<COLBZSATZTAB>(def.width, gui::HyperLabel(def.field, def.caption)));
  page.SetBrowser(browser);
  page.ViewTable();
  browser->SetStandardStyle(gui::GBSREADONLY);
  browser->Use(server);
  browser->Refresh();
}

void DTATABBZSATZ::Show(int showState) {
  DTATABBZSATZ_WD::Show(showState);
  oDCTABCONTROL->SelectTab(kBrowsePage);
}

void DTATABBZSATZ::Activate(Event& event) {
  DTATABBZSATZ_WD::Activate(event);
  if (auto* shell = ShellOf(*this)) shell->EnableToolbarControls();
}

void DTATABBZSATZ::Deactivate(Event& event) {
  DTATABBZSATZ_WD::Deactivate(event);
  if (auto* shell = ShellOf(*this)) shell->DisableToolbarControls();
}

void DTATABBZSATZ::TabSelect(Event& event) {
  DTATABBZSATZ_WD::TabSelect(event);
  const int position = oDCTABCONTROL->GetIndexFromSymbol__(oDCTABCONTROL->SelectedTab()) + 1;
  if (position >= 1 && position <= 3) {
    SELECTDATAPAGEON();
    CommitRecord();
    if (position == 1) RefreshBrowser();
  }
}

void DTATABBZSATZ::SELECTDATAPAGEON() {
  // While a record is edited the menu offers only the help item: moving to
  // another record from the menu would leave the edited one unchecked.
  if (!ReadOnly()) return;
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true, ADATENSATZBEFEHLE_);
  if (auto* shell = ShellOf(*this)) shell->EnableToolbarControls();
}

void DTATABBZSATZ::ANSICHTFORMULAR() {
  oDCTABCONTROL->SelectTab(kFormPage);
  if (auto* shell = dynamic_cast<gui::Window*>(tessaral::GetShell(this)))
    shell->SetCaption("Umschaltung in die zweite Lasche");
  SELECTDATAPAGEON();
  if (gui::MENU* menu = OwnerMenu()) {
    menu->UncheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTTABELLE")));
    menu->CheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTFORMULAR")));
  }
}

void DTATABBZSATZ::ANSICHTTABELLE() {
  oDCTABCONTROL->SelectTab(kBrowsePage);
  if (auto* shell = dynamic_cast<gui::Window*>(tessaral::GetShell(this)))
    shell->SetCaption("Umschaltung in die erste Lasche");
  SELECTDATAPAGEON();
  if (gui::MENU* menu = OwnerMenu()) {
    menu->CheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTTABELLE")));
    menu->UncheckItem(tessaral::MenuGetID(*menu, Symbol("ANSICHTFORMULAR")));
  }
}

void DTATABBZSATZ::PSHBROWSER() {
  oDCTABCONTROL->SelectTab(kBrowsePage);
  RefreshBrowser();
}

void DTATABBZSATZ::MenuCommand(Event& event) {
  gui::MENU* menu = event.menu;
  const gui::HyperLabel* label = menu ? menu->GetHyperLabel(static_cast<int>(event.CommandId())) : nullptr;
  if (label) {
    const Symbol page("tab" + label->name.Name());
    if (oDCTABCONTROL->GetIndexFromSymbol__(page) >= 0) {
      oDCTABCONTROL->SelectTab(page);
      return;
    }
  }
  auto current = oDCTABCONTROL->CurrentPage();
  auto* dataPage = dynamic_cast<gui::DATAWINDOW*>(current.get());
  if (!dataPage || !dataPage->Browser()) return;
  gui::MENU* context = dataPage->Browser()->ContextMenu().get();
  const gui::HyperLabel* item = context ? context->GetHyperLabel(static_cast<int>(event.CommandId())) : nullptr;
  if (!item || item->name.IsEmpty()) return;
  // A command the page does not answer ("Neu", "Löschen") is the window's.
  if (current->hasMethod(item->name)) {
    current->send(item->name);
  } else if (hasMethod(item->name)) {
    send(item->name);
  }
}

long DTATABBZSATZ::Dispatch(Event& event) {
  if (RefuseWindowCommand(*this, event)) return 1;
  return DTATABBZSATZ_WD::Dispatch(event);
}

Value DTATABBZSATZ::Notify(int code, const Value& description) {
  const Value result = DTATABBZSATZ_WD::Notify(code, description);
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
  if (code == -1) {
    server->Commit();
    if (auto* shell = ShellOf(*this)) shell->UpdateChildren(*this);
    SETINFO();
    text = "Datensatz wurde verändert!"_a;
  } else if (code >= 3 && code <= 5) {
    SETINFO();
    text = server->Deleted() ? "Gelöscht"_a : atBegin ? "Dateianfang" : atEnd ? "Dateiende" : "Mittendrin";
  }
  StatusText(text);
  return result;
}

int DTATABBZSATZ::CountRecords() {
  const auto& server = Server();
  if (!server) return 0;
  const std::uint32_t recno = server->RecNo();
  server->SuspendNotification();
  int count = 0;
  server->GoTop();
  while (!server->EoF()) {
    ++count;
    if (!server->Skip(1)) break;
  }
  server->GoTo(recno);
  server->ResetNotification();
  return count;
}

bool DTATABBZSATZ::CHKEDIT() {
  if (CountRecords() > 0) return true;
  tessaral::Info__("Die Datenbank ist leer! Fügen Sie bitte zunächst einen neuen Datensatz ein."_a);
  return false;
}

bool DTATABBZSATZ::CHKRECNOS() {
  CountRecords();
  return true;
}

void DTATABBZSATZ::PSHEDIT() {
  if (!LNEU_ && !CHKEDIT()) return;
  const auto& server = Server();
  if (!server) return;
  if (ReadOnly()) {
    oDCTABCONTROL->SelectTab(kFormPage);
    SetReadWrite();
  } else {
    CommitRecord();
    const Value date = server->FieldGet(Value(Symbol("BZVON")));
    const std::string text = rt::DToC(date.IsNil() ? rt::Date() : date.AsDate(), "DD.MM.YYYY");
    bool error = false;
    std::string message;
    CONVVAR(Value(text), Value("C"), 200, error, message);
    if (error) {
      message = "HINWEIS ZUM BASISZINSDATUM VON:\r\n" + message;
      tessaral::Info__(message);
      StatusText(message);
      return;
    }
    CommitRecord();
    RefreshBrowser();
    SetReadOnly();
  }
  server->Refresh();
  Notify(5);
}

void DTATABBZSATZ::SetReadWrite() {
  tessaral::dtaAbstract::SetReadWrite();
  SetReadOnlyFlag(false);
  oTABBZSATZFORM->SetReadWrite();
  oTABBZSATZBROWSE->SetReadWrite();
  RefreshBrowser();
  oCCPSHEDIT->SetCaption("Speichern");
  oCCPSHCLOSE->Disable();
  oCCPSHEDIT->Enable();
  oCCPSHADD->Disable();
  SetCaption("Datensatz in Bearbeitung...");
  SetModal(true);
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, false, std::nullopt, ANURHILFE_);
}

void DTATABBZSATZ::SetReadOnly() {
  tessaral::dtaAbstract::SetReadOnly();
  SetReadOnlyFlag(true);
  oTABBZSATZFORM->SetReadOnly();
  oTABBZSATZBROWSE->SetReadOnly();
  RefreshBrowser();
  oCCPSHEDIT->SetCaption("B&earbeiten");
  oCCPSHCLOSE->Enable();
  oCCPSHEDIT->Enable();
  oCCPSHADD->Enable();
  if (!CCAPTION_.empty()) {
    SetCaption(CCAPTION_);
  } else {
    CCAPTION_ = Caption();
  }
  SetModal(false);
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true);
}

void DTATABBZSATZ::PSHADD() {
  CHKRECNOS();
  const auto& server = Server();
  if (!server) return;
  server->SuspendNotification();
  const bool appended = server->Append();
  if (appended) {
    LNEU_ = true;
    FILLFORADD();
    server->Commit();
    oDCTABCONTROL->SelectTab(kFormPage);
  } else {
    LNEU_ = false;
  }
  server->ResetNotification();
  if (appended) {
    RefreshBrowser();
    Notify(5);
    PSHEDIT();
    return;
  }
  const std::string text =
      "Ein neuer Datensatz konnte nicht eingefügt werden.\r\nVersuchen Sie es bitte zu einem späteren Zeitpunkt erneut."_a;
  tessaral::Info__(text);
  StatusText(text);
}

void DTATABBZSATZ::PSHDELETE() {
  const auto& server = Server();
  if (!server) return;
  const Value rate = server->FieldGet(Value(Symbol("BZSATZ")));
  const Value date = server->FieldGet(Value(Symbol("BZVON")));
  const std::string text = "Daten des Zinssatzes \r\n(" + rt::NumberText(rate.IsNil() ? 0.0 : rate.AsNumber()) +
                           " vom " + rt::DToC(date.IsNil() ? rt::Date() : date.AsDate()) + ")" + "\r\n" +
                           "wirklich löschen?"_a;
  gui::TEXTBOX box(nullptr, "Quorvell", text, gui::kBoxYesNo | gui::kBoxIconQuestion);
  if (box.Show() == gui::BoxReply::Yes) PSHDELETEOK();
}

void DTATABBZSATZ::PSHDELETEOK() {
  const auto& server = Server();
  if (!server) return;
  server->SuspendNotification();
  const std::uint32_t recno = server->RecNo();
  server->Skip(1);
  const std::uint32_t following = server->EoF() ? 0 : server->RecNo();
  server->GoTo(recno);
  server->ResetNotification();
  server->Delete();
  server->Commit();
  if (following != 0) {
    server->GoTo(following);
  } else {
    server->GoBottom();
  }
  RefreshBrowser();
  Notify(5);
}

void DTATABBZSATZ::PSHSAVE() { CommitRecord(); }

void DTATABBZSATZ::CommitRecord() {
  // What was typed on the form page goes to the server first.
  oTABBZSATZFORM->Gather__();
  if (Server()) Server()->Commit();
}

void DTATABBZSATZ::PSHSAVEAS() { tessaral::Info__(BaseRateNotAvailableText()); }

void DTATABBZSATZ::PSHREORG() { tessaral::Info__(BaseRateNotAvailableText()); }

void DTATABBZSATZ::PSHCLOSE() { EndWindow(); }

bool DTATABBZSATZ::QueryClose(Event&) { return true; }

void DTATABBZSATZ::Close(Event& event) {
  CommitRecord();
  // dtaWindow's Close unregisters from the shell.
  DTATABBZSATZ_WD::Close(event);
}

// ------------------------------------------------------------ registration

void RegisterBaseRateWindow() {
  rt::ClassRegistry::Register("DTATABBZSATZ", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<DTATABBZSATZ>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1), ServerOf(rt::Arg(a, 2)));
  });
  rt::ClassRegistry::Register("TABBZSATZBROWSE", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<TABBZSATZBROWSE>(rt::Arg(a, 0).AsObject().get());
  });
  rt::ClassRegistry::Register("TABBZSATZFORM", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<TABBZSATZFORM>(rt::Arg(a, 0).AsObject().get());
  });
}

}  // namespace quorvell

/*
 * Implements the base-rate window: a tab control holding a browser page and a form page over one
 * data server. DTATABBZSATZ_WD builds the controls and pages. DTATABBZSATZ adds the icon, caption,
 * browser columns and ordering, starts read-only, and handles the buttons. Edit toggles between
 * viewing and saving, and a save first checks the edited values before StoreEdit writes them.
 * TABBZSATZFORM exposes BZVON and BZSATZ by name through its class table. RegisterBaseRateWindow
 * makes the window and both pages creatable by name.
 */
#include "program/app/base_rate_window.h"

#include "library/dialogs/form_controls.h"
#include "library/dialogs/window_functions.h"
#include "library/shell/menu_functions.h"
#include "library/shell/win_shell_abstract.h"
#include "library/util/message_box.h"
#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/gui/box.h"
#include "platform/gui/image_list.h"
#include "platform/gui/picture.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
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

// Both the tab control and the edit handler use these symbols to name and select the pages.
const Symbol kRateBrowsePage("TABBZSATZBROWSE");
const Symbol kRateFormPage("TABBZSATZFORM");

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
  static ClassInfo info("BRWBZSATZTAB", &EntryBrowser::StaticClass());
  return info;
}

// -------------------------------------------------------------------- pages

ClassInfo& TABBZSATZBROWSE::StaticClass() {
  static ClassInfo info("TABBZSATZBROWSE", &tabWindow::StaticClass());
  return info;
}

TABBZSATZFORM::TABBZSATZFORM(Object* owner, std::shared_ptr<data::DATASERVER> server)
    : EntryFormPage(owner, gui::ResourceId::Program("TABBZSATZFORM")) {
  // PreInit runs before the controls are bound and PostInit after the server is attached,
  // bracketing the construction.
  PreInit(owner, {});
  oDCSC_VONDATUM = tessaral::BindControl<tessaral::txtStandard>(*this, 100, "SC_VONDATUM", "&von Datum:");
  oDCBZVON = std::make_shared<tessaral::sleStandard>(*this, 101);
  oDCBZVON->SetHyperLabel(data::HyperLabel("BZVON", "Datum:", "", "IDH_vondatum"));
  oDCTXTVONDATUMSFORMAT = tessaral::BindControl<tessaral::txtStandard>(*this, 102, "TXTVONDATUMSFORMAT", "(TT.MM.JJJJ)");
  oDCSC_BASISZINZ = tessaral::BindControl<tessaral::txtStandard>(*this, 103, "SC_BASISZINZ", "&Basiszins:");
  oDCBZSATZ = std::make_shared<tessaral::sleStandard>(*this, 104);
  oDCBZSATZ->SetHyperLabel(data::HyperLabel("BZSATZ", "Basiszins:", "", "IDH_Basiszinssatz"));
  SetCaption("DataWindow Caption");
  // The server is used only when PageServer answers one for this owner.
  if (auto used = PageServer(owner, std::move(server))) Use(used);
  PostInit(owner, {});
}

namespace {

constexpr char kBzvon[] = "BZVON";
constexpr char kBzsatz[] = "BZSATZ";

// A form field by name reads and writes the rate (the edit while one is
// under way, else the server's record); an assignment is kept in the form's
// copy.
template <const char* Name>
Value FormField(TABBZSATZFORM& f) {
  // Reads through GetField, so the value comes from the edit while one is open.
  return f.GetField(Value(Symbol(Name)));
}
template <const char* Name, Value TABBZSATZFORM::*Copy>
void PutFormField(TABBZSATZFORM& f, const Value& v) {
  f.PutField(Value(Symbol(Name)), v);
  // The assigned value is also kept in the named member, beside what PutField stored.
  f.*Copy = v;
}

}  // namespace

ClassInfo& TABBZSATZFORM::StaticClass() {
  using F = TABBZSATZFORM;
  static ClassInfo info = rt::ClassTable("TABBZSATZFORM", &tabWindow::StaticClass())
                              .Prop<&FormField<kBzvon>, &PutFormField<kBzvon, &F::BZVON_>>("BZVON")
                              .Prop<&FormField<kBzsatz>, &PutFormField<kBzsatz, &F::BZSATZ_>>("BZSATZ");
  return info;
}

// ------------------------------------------------------------------- form

DTATABBZSATZ_WD::DTATABBZSATZ_WD(Object* owner, const Value& extra, std::shared_ptr<data::DATASERVER> server)
    : DataEntryWindow(owner, "DTATABBZSATZ_WD", extra) {
  PreInit(owner, extra);
  oCCPSHCLOSE = tessaral::BindControl<gui::PushButton>(*this, 100, "PSHCLOSE", "Sch&ließen"_a);
  oDCTABCONTROL = std::make_shared<tessaral::tabStandard>(*this, 101);
  oDCTABCONTROL->SetHyperLabel(data::HyperLabel("TABCONTROL", ""));
  oCCPSHEDIT = tessaral::BindControl<gui::PushButton>(*this, 102, "PSHEDIT", "B&earbeiten");
  oCCPSHADD = tessaral::BindControl<gui::PushButton>(*this, 103, "PSHADD", "&Neu");
  oCCPSHBROWSER = tessaral::BindControl<gui::PushButton>(*this, 104, "PSHBROWSER", "&Browser");
  // The window uses the server before the pages are made, and both pages get the same server.
  if (server) Use(server);
  oTABBZSATZBROWSE = std::make_shared<TABBZSATZBROWSE>(this, server);
  oTABBZSATZFORM = std::make_shared<TABBZSATZFORM>(this, server);
  oDCTABCONTROL->AppendTab(kRateBrowsePage, "&1 Basiszinssätze"_a, oTABBZSATZBROWSE);
  oDCTABCONTROL->AppendTab(kRateFormPage, "&2 Formular", oTABBZSATZFORM);
  // The browser page is shown first.
  oDCTABCONTROL->SelectTab(kRateBrowsePage);
  SetFormParts(*oDCTABCONTROL, *oTABBZSATZBROWSE, *oTABBZSATZFORM, *oCCPSHCLOSE, *oCCPSHEDIT, *oCCPSHADD);
  PostInit(owner, extra);
}

ClassInfo& DTATABBZSATZ_WD::StaticClass() {
  static ClassInfo info("DTATABBZSATZ_WD", &DataEntryWindow::StaticClass());
  return info;
}

// --------------------------------------------------------------- behaviour

DTATABBZSATZ::DTATABBZSATZ(Object* owner, const Value& extra, std::shared_ptr<data::DATASERVER> server)
    : DTATABBZSATZ_WD(owner, extra, server) {
  // The icon is set only when the application offers ICOAPP as an icon object.
  if (const auto icon = rt::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Basiszinssätze-Fenster von "_a + rt::AppText("CAPTION"));
  LNEU_ = false;
  InitRecordCommands();
  // Only a DBSERVER can be ordered; the browser then lists rates by BZVON.
  if (auto* db = dynamic_cast<data::DBSERVER*>(Server().get())) db->SetOrder(Value("bzvon"));
  CREATEBROWSER(*oTABBZSATZBROWSE, Server(),
                {{"von Datum", Symbol("BZVON"), 10}, {"Basiszinssatz", Symbol("BZSATZ"), 13}});
  UseShellContextMenu();
  auto images = std::make_shared<gui::ImageList>(gui::Dimension{16, 16});
  images->Add(ICOBROWSE());
  images->Add(ICOFORM());
  oDCTABCONTROL->SetImageList(images);
  oDCTABCONTROL->SetTabImage(kRateBrowsePage, 1);
  oDCTABCONTROL->SetTabImage(kRateFormPage, 2);
  oDCTABCONTROL->AddTipText(kRateBrowsePage, "Basiszinssätze Browser"_a);
  oDCTABCONTROL->AddTipText(kRateFormPage, "Basiszinssatz Formular");
  // The window opens fixed in size and read-only, positioned at the first record.
  SetNonResize();
  SetReadOnly();
  Notify(data::kNotifyGoTop);
}

ClassInfo& DTATABBZSATZ::StaticClass() {
  using W = DTATABBZSATZ;
  // Only these handlers are reachable by name, in addition to those inherited from
  // DTATABBZSATZ_WD.
  static ClassInfo info = rt::ClassTable("DTATABBZSATZ", &DTATABBZSATZ_WD::StaticClass())
                              .Def<&W::SELECTDATAPAGEON>("SELECTDATAPAGEON")
                              .Def<&W::PSHDELETE>("PSHDELETE")
                              .Def<&W::PSHSAVE>("PSHSAVE")
                              .Def<&W::PSHSAVEAS>("PSHSAVEAS")
                              .Def<&W::PSHREORG>("PSHREORG")
                              .Def<&W::PSHCLOSE>("PSHCLOSE");
  return info;
}

// Called while the browser is built, so each rate browser is a BRWBZSATZTAB.
std::shared_ptr<EntryBrowser> DTATABBZSATZ::NewBrowser(EntryBrowsePage& page) {
  return std::make_shared<BRWBZSATZTAB>(page);
}

// Each column definition becomes a COLBZSATZTAB with its width, field and caption.
std::shared_ptr<gui::DATACOLUMN> DTATABBZSATZ::NewColumn(const BrowserColumnDef& def) {
  return std::make_shared<COLBZSATZTAB>(def.width, data::HyperLabel(def.field, def.caption));
}

std::string DTATABBZSATZ::RecordInUseText() const {
  return "Der Basiszinssatz wird gerade an einem anderen Arbeitsplatz bearbeitet.\r\n"
         "Versuchen Sie es bitte zu einem späteren Zeitpunkt erneut."_a;
}

void DTATABBZSATZ::PSHEDIT() {
  // For an existing record CHKEDIT must allow editing; a new record skips that check.
  if (!LNEU_ && !CHKEDIT()) return;
  const auto& server = Server();
  if (!server) return;
  // A first press switches to the form and enables editing; a second press saves.
  if (ReadOnly()) {
    oDCTABCONTROL->SelectTab(kRateFormPage);
    SetReadWrite();
  } else {
    // The save stops at the first failing check: an unreadable value, an emptied rate, then the
    // date.
    if (FormRefusesUnreadableValue()) return;
    if (const std::string empty = EmptiedAmountHint(*oTABBZSATZFORM->oDCBZSATZ, "BASISZINSSATZ", "einen Basiszinssatz");
        !empty.empty()) {
      Hint(empty, *oTABBZSATZFORM->oDCBZSATZ);
      return;
    }
    // The rate as the edit has it is checked before anything is written.
    const Value date = EditedField(Value(Symbol("BZVON")));
    // A BZVON that is not a date is checked as an empty date.
    const std::string text = rt::DToC(date.IsDate() ? date.AsDate() : rt::Date(), "DD.MM.YYYY");
    bool error = false;
    std::string message;
    // CONVVAR reports through its error flag and message; the message is shown at the date field.
    CONVVAR(Value(text), Value("C"), 200, error, message);
    if (error) {
      message = "HINWEIS ZUM BASISZINSDATUM VON:\r\n" + message;
      Hint(message, *oTABBZSATZFORM->oDCBZVON);
      return;
    }
    const std::string changed =
        "Der Basiszinssatz wurde inzwischen an einem anderen Arbeitsplatz geändert. Trotzdem speichern?"_a;
    const std::string deleted =
        "Der Basiszinssatz wurde inzwischen an einem anderen Arbeitsplatz gelöscht. Als neuen Basiszinssatz speichern?"_a;
    // The two texts are the prompts for a record changed or deleted elsewhere meanwhile; a false
    // answer leaves the edit open.
    if (!StoreEdit(changed, deleted, {})) return;
  }
  // After a switch to editing or a successful save, the server is refreshed and moved to its first
  // record.
  server->Refresh();
  Notify(data::kNotifyGoTop);
}

void DTATABBZSATZ::PSHDELETE() {
  const auto& server = Server();
  if (!server) return;
  const Value rate = server->FieldGet(Value(Symbol("BZSATZ")));
  const Value date = server->FieldGet(Value(Symbol("BZVON")));
  // A nil rate shows as 0, and a nil date as an empty date.
  const std::string text = "Daten des Zinssatzes \r\n(" + rt::NumberText(rate.IsNil() ? 0.0 : rate.AsNumber()) +
                           " vom " + rt::DToC(date.IsNil() ? rt::Date() : date.AsDate()) + ")" + "\r\n" +
                           "wirklich löschen?"_a;
  gui::TEXTBOX box(nullptr, "Quorvell", text, gui::kBoxYesNo | gui::kBoxIconQuestion);
  // Only Yes deletes; any other reply leaves the record.
  if (box.Show() == gui::BoxReply::Yes) PSHDELETEOK();
}

void DTATABBZSATZ::PSHSAVE() { CommitRecord(); }

// Save-as and reorganise are not offered for this table; both only show the notice.
void DTATABBZSATZ::PSHSAVEAS() { tessaral::Info__(BaseRateNotAvailableText()); }

void DTATABBZSATZ::PSHREORG() { tessaral::Info__(BaseRateNotAvailableText()); }

void DTATABBZSATZ::PSHCLOSE() { EndWindow(); }

void DTATABBZSATZ::Close(Event& event) {
  // Pending edits are stored before the inherited close runs.
  StoreOnClose();
  // dtaWindow's Close unregisters from the shell.
  DTATABBZSATZ_WD::Close(event);
}

// ------------------------------------------------------------ registration

void RegisterBaseRateWindow() {
  rt::ClassRegistry::Register("DTATABBZSATZ", [](Args a) -> std::shared_ptr<Object> {
    // The factory takes its arguments in the order owner, extra value, server.
    return std::make_shared<DTATABBZSATZ>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1), data::ServerOf(rt::Arg(a, 2)));
  });
  rt::ClassRegistry::Register("TABBZSATZBROWSE", [](Args a) -> std::shared_ptr<Object> {
    // The pages made by name get only an owner and no server.
    return std::make_shared<TABBZSATZBROWSE>(rt::Arg(a, 0).AsObject().get());
  });
  rt::ClassRegistry::Register("TABBZSATZFORM", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<TABBZSATZFORM>(rt::Arg(a, 0).AsObject().get());
  });
}

}  // namespace quorvell

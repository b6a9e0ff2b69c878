/*
 * Builds the bookings window: its column and browser classes, the browse, picture and form pages,
 * the window form that binds the buttons and the tab control with its two pages, and the behaviour
 * class that enters, checks, numbers, stores and deletes postings. The form page's field
 * properties go through GetField and PutField, so while an edit is under way they show the edit,
 * not the stored record. "B&earbeiten" (PSHEDIT) switches between browsing and editing; in the
 * edit state it saves through FormRefusesUnreadableValue, SavePosting, CheckPosting, the
 * main-claim lookup and StoreEdit, which runs NumberPosting. Main-claim numbers come from a walk
 * over all records combined with the ini's LetzteHNR. RegisterBookingsWindow makes the window and
 * its pages creatable by class name.
 */
#include "program/app/bookings_window.h"

#include <algorithm>
#include <functional>

#include "library/dialogs/form_controls.h"
#include "library/util/ini_file.h"
#include "library/util/message_box.h"
#include "platform/data/notification.h"
#include "platform/gui/box.h"
#include "platform/gui/image_list.h"
#include "platform/gui/picture.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/date.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_object.h"
#include "program/app/option_lists.h"
#include "program/app/pictures.h"
#include "program/app/win_shell.h"
#include "program/calc/buchg.h"
#include "program/calc/conv_var.h"
#include "program/calc/record_io.h"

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

// The tab names of the two pages: AppendTab, SelectTab, SetTabImage and AddTipText all find a page
// by these symbols, so every use must pass the same symbol.
const Symbol kBrowsePage("TABAUTORBROWSE");
const Symbol kFormPage("TABAUTORFORM");

// The range of a posting's amount: the save checks it, and its edit takes
// no more digits before the comma than the range allows.
constexpr int kAmountRange = 300;

// The highest main-claim number: numbers have at most five digits.
constexpr std::int32_t kLastMainClaimNumber = 99999;

// The field names of the form page's accessors.
constexpr const char* kFormFields[] = {"BDATUM", "BART", "BTEXT", "HNR",  "BBETRAG", "ZART",    "ZSATZ",
                                       "ZTEXT",  "ZVON", "ZBIS",  "ZHNR", "SLEVART", "SLEZMETH"};

// An edit of the form: the name binds it to the field, the label carries
// the caption and the help context.
std::shared_ptr<tessaral::sleStandard> FormEdit(gui::Window& form, int id, const char* name, const char* caption,
                                                const char* help) {
  auto edit = std::make_shared<tessaral::sleStandard>(form, id);
  edit->SetHyperLabel(data::HyperLabel(name, caption, "", help));
  return edit;
}

// A date as the checks read it: day.month.year with century.
std::string DateText(const Date& date) { return rt::DToC(date, "DD.MM.YYYY"); }

// Prefixes a CONVVAR message with the heading of its field, e.g. "HINWEIS ZUM BUCHUNGSDATUM:\r\n"
// followed by the message CONVVAR returned.
std::string WithMessage(const char* heading, const std::string& message) { return heading + message; }

}  // namespace

// ------------------------------------------------------------------ columns

ClassInfo& COLTAB::StaticClass() {
  // Each StaticClass builds its ClassInfo once, on its first call, with the base class's info as
  // parent so lookups by class see the inheritance.
  static ClassInfo info("COLTAB", &DATACOLUMN::StaticClass());
  return info;
}

// The browser's class is parented to EntryBrowser, the base browser of the data-entry windows.
ClassInfo& BRWTAB::StaticClass() {
  static ClassInfo info("BRWTAB", &EntryBrowser::StaticClass());
  return info;
}

// -------------------------------------------------------------------- pages

ClassInfo& TABAUTORBROWSE::StaticClass() {
  // The browse page's info is parented to tabWindow, like the other pages of this file.
  static ClassInfo info("TABAUTORBROWSE", &tabWindow::StaticClass());
  return info;
}

// The picture page: a single push button whose caption reads that no picture is there; PreInit
// runs before the control is bound, PostInit after the server is attached.
TABAUTORBILD::TABAUTORBILD(Object* owner, std::shared_ptr<data::DATASERVER> server)
    : tabWindow(owner, gui::ResourceId::Program("TABAUTORBILD")) {
  PreInit(owner, {});
  oCCPSHBILD = tessaral::BindControl<gui::PushButton>(*this, 100, "PSHBILD", "-- Kein Bild vorhanden --");
  SetCaption("DataWindow Caption");
  // The page uses the server PageServer yields for this owner and argument; when it yields none,
  // no server is attached.
  if (auto used = PageServer(owner, std::move(server))) Use(used);
  PostInit(owner, {});
}

ClassInfo& TABAUTORBILD::StaticClass() {
  static ClassInfo info("TABAUTORBILD", &tabWindow::StaticClass());
  return info;
}

TABAUTORFORM::TABAUTORFORM(Object* owner, std::shared_ptr<data::DATASERVER> server)
    : EntryFormPage(owner, gui::ResourceId::Program("TABAUTORFORM")) {
  using tessaral::BindControl;
  using tessaral::txtStandard;
  PreInit(owner, {});
  // The controls are bound in id order 100 to 130, each label before its edit and each picker
  // button after the edit it fills.
  oDCSC_BUCHUNGSDATUM = BindControl<txtStandard>(*this, 100, "SC_BUCHUNGSDATUM", "Datum:");
  oDCBDATUM = FormEdit(*this, 101, "BDATUM", "Datum:", "IDH_Buchungsdatum");
  oDCTXTBDATUMSFORMAT = BindControl<txtStandard>(*this, 102, "TXTBDATUMSFORMAT", "(TT.MM.JJJJ)");
  oDCSC_BUCHUNGSART = BindControl<txtStandard>(*this, 103, "SC_BUCHUNGSART", "Buchgs.-Art:");
  oDCBART = FormEdit(*this, 104, "BART", "B-Art:", "IDH_Buchungsart");
  oCCPSHBUCHGART = BindControl<gui::PushButton>(*this, 105, "PSHBUCHGART", "&Auswahl");
  oDCSC_VERREART = BindControl<txtStandard>(*this, 106, "SC_VERREART", "&Verre.-Art:");
  oDCSLEVART = FormEdit(*this, 107, "SLEVART", "Verre.-Art:", "IDH_Verrechnungsart");
  oCCPSHVERREART = BindControl<gui::PushButton>(*this, 108, "PSHVERREART", "&Auswahl");
  oDCSC_BUCHGVORGANG = BindControl<txtStandard>(*this, 109, "SC_BUCHGVORGANG", "Buchgs.-&Vorg.:");
  oDCBTEXT = FormEdit(*this, 110, "BTEXT", "Buchungsvorgang:", "IDH_BUCHGVORGANG");
  oDCSC_HNR = BindControl<txtStandard>(*this, 111, "SC_HNR", "HF-Nr.:");
  oDCHNR = FormEdit(*this, 112, "HNR", "Hauptforderungs-Nr.:", "IDH_Hnr");
  oDCSC_ZHNR = BindControl<txtStandard>(*this, 113, "SC_ZHNR", "Zur HF-Nr.:");
  oDCZHNR = FormEdit(*this, 114, "ZHNR", "Zahlung auf HF-Nr.:", "IDH_Zhnr");
  oDCSC_BUCHUNGSBETRAG = BindControl<txtStandard>(*this, 115, "SC_BUCHUNGSBETRAG", "Betrag:");
  oDCBBETRAG = FormEdit(*this, 116, "BBETRAG", "Betrag:", "IDH_Buchungsbetrag");
  // The amount edit takes the same kAmountRange that CheckPosting later passes to CONVVAR for the
  // amount.
  oDCBBETRAG->SetMostDigits(RangeDigits(kAmountRange));
  oDCSC_ZINSART = BindControl<txtStandard>(*this, 117, "SC_ZINSART", "&Zins-Art:");
  oDCZART = FormEdit(*this, 118, "ZART", "Z-Art:", "IDH_Zinsart");
  oCCPSHZINSART = BindControl<gui::PushButton>(*this, 119, "PSHZINSART", "&Auswahl");
  oDCSC_ZINSMETHODE = BindControl<txtStandard>(*this, 120, "SC_ZINSMETHODE", "&Zins-Meth.:");
  oDCSLEZMETH = FormEdit(*this, 121, "SLEZMETH", "Zinsmeth.:", "IDH_Zinsmethode");
  oCCPSHZINSMETH = BindControl<gui::PushButton>(*this, 122, "PSHZINSMETH", "&Auswahl");
  oDCSC_ZINSVORGANG = BindControl<txtStandard>(*this, 123, "SC_ZINSVORGANG", "Zins-V&org.:");
  oDCZTEXT = FormEdit(*this, 124, "ZTEXT", "Zinsvorgang:", "IDH_ZINSVORGANG");
  oDCSC_ZINSSATZ = BindControl<txtStandard>(*this, 125, "SC_ZINSSATZ", "Zinssatz:");
  oDCZSATZ = FormEdit(*this, 126, "ZSATZ", "Zinssatz:", "IDH_Zinssatz");
  oDCSC_ZINSDATUMVON = BindControl<txtStandard>(*this, 127, "SC_ZINSDATUMVON", "&ab Datum:");
  oDCZVON = FormEdit(*this, 128, "ZVON", "Zinsdatum von:", "IDH_Zinsdatumvon");
  oDCSC_ZINSDATUMBIS = BindControl<txtStandard>(*this, 129, "SC_ZINSDATUMBIS", "b&is Datum:");
  oDCZBIS = FormEdit(*this, 130, "ZBIS", "Zinsdatum bis:", "IDH_Zinsdatumbis");
  SetCaption("DataWindow Caption");
  if (auto used = PageServer(owner, std::move(server))) Use(used);
  PostInit(owner, {});
}

ClassInfo& TABAUTORFORM::StaticClass() {
  using F = TABAUTORFORM;
  // The ClassInfo is built once in this lambda: the controls as properties under names ending in
  // CONTROL, the four picker commands as callable methods, then one property for each name in
  // kFormFields.
  static ClassInfo info = [] {
    ClassInfo made = rt::ClassTable("TABAUTORFORM", &tabWindow::StaticClass())
                         .Prop<&F::oDCBART>("BARTCONTROL")
                         .Prop<&F::oDCSLEVART>("VARTCONTROL")
                         .Prop<&F::oDCBTEXT>("BTEXTCONTROL")
                         .Prop<&F::oDCHNR>("HNRCONTROL")
                         .Prop<&F::oDCZHNR>("ZHNRCONTROL")
                         .Prop<&F::oDCZART>("ZARTCONTROL")
                         .Prop<&F::oDCSLEZMETH>("ZMETHCONTROL")
                         .Prop<&F::oDCZTEXT>("ZTEXTCONTROL")
                         .Prop<&F::oCCPSHBUCHGART>("PSHBUCHGARTCONTROL")
                         .Prop<&F::oCCPSHVERREART>("PSHVERREARTCONTROL")
                         .Prop<&F::oCCPSHZINSART>("PSHZINSARTCONTROL")
                         .Prop<&F::oCCPSHZINSMETH>("PSHZINSMETHCONTROL")
                         .Def<&F::PSHBUCHGART>("PSHBUCHGART")
                         .Def<&F::PSHVERREART>("PSHVERREART")
                         .Def<&F::PSHZINSART>("PSHZINSART")
                         .Def<&F::PSHZINSMETH>("PSHZINSMETH");
    // The form's fields read and write the posting (the edit while one is
    // under way, else the server's record); the form keeps a copy of what
    // was assigned.
    for (const char* name : kFormFields) {
      // The getter reads the field through GetField; the setter writes through PutField and then
      // records the value under the field name in assigned, where a later assignment to the same
      // field replaces the earlier copy.
      made.Prop<F>(
          name, [name](F& f) { return f.GetField(Value(Symbol(name))); },
          [name](F& f, const Value& v) {
            f.PutField(Value(Symbol(name)), v);
            f.assigned[name] = v;
          });
    }
    return made;
  }();
  return info;
}

// When the picker class is not registered, only a hint is shown. Otherwise it is created with this
// form as its one argument and shown through SHOWUEBERNEHMEN when it has that method; a picker
// without it is created but never shown.
void TABAUTORFORM::Pick(const char* pickerClass) {
  if (!rt::ClassRegistry::Has(pickerClass)) {
    tessaral::Info__(WindowNotAvailableHint());
    return;
  }
  // weak_from_this().lock() yields an empty pointer when the form is not owned by a shared_ptr, so
  // the picker then gets no form.
  const Value args[] = {Value(weak_from_this().lock())};
  auto picker = rt::ClassRegistry::Create(pickerClass, args);
  if (picker && picker->hasMethod("SHOWUEBERNEHMEN")) picker->send("SHOWUEBERNEHMEN");
}

// The same read as the form's field getters, so the checks see what the edit holds.
Value TABAUTORFORM::EditedField(const Value& field) { return GetField(field); }

// Passes the value on to the owning DataEntryWindow; when the owner is not one, the value is
// dropped.
void TABAUTORFORM::HoldField(const Value& field, const Value& value) {
  if (auto* window = dynamic_cast<DataEntryWindow*>(Owner())) window->HoldField(field, value);
}

void TABAUTORFORM::PSHBUCHGART() { Pick("DLGBUCHGART"); }
void TABAUTORFORM::PSHVERREART() { Pick("DLGVERREART"); }
void TABAUTORFORM::PSHZINSART() { Pick("DLGZINSART"); }
void TABAUTORFORM::PSHZINSMETH() { Pick("DLGZINSMETH"); }

// ------------------------------------------------------------------- form

DTATABAUTOR_WD::DTATABAUTOR_WD(Object* owner, const Value& extra, std::shared_ptr<data::DATASERVER> server)
    : DataEntryWindow(owner, "DTATABAUTOR_WD", extra) {
  // The order matters: PreInit first, then the six controls with ids 100 to 105, the server, the
  // pages and their tabs, and SetFormParts, which hands the shared base the tab control, both
  // pages and the close, edit and new buttons; PostInit comes last.
  PreInit(owner, extra);
  oCCPSHCLOSE = tessaral::BindControl<gui::PushButton>(*this, 100, "PSHCLOSE", "Sch&ließen"_a);
  oDCTABCONTROL = std::make_shared<tessaral::tabStandard>(*this, 101);
  oDCTABCONTROL->SetHyperLabel(data::HyperLabel("TABCONTROL", ""));
  oCCPSHEDIT = tessaral::BindControl<gui::PushButton>(*this, 102, "PSHEDIT", "B&earbeiten");
  oCCPSHBERECHNEN = tessaral::BindControl<gui::PushButton>(*this, 103, "PSHBERECHNEN", "&Forderung berechnen");
  oCCPSHADD = tessaral::BindControl<gui::PushButton>(*this, 104, "PSHADD", "&Neu");
  oCCPSHBROWSER = tessaral::BindControl<gui::PushButton>(*this, 105, "PSHBROWSER", "&Browser");
  SetCaption("");
  // The window uses the server only when one is given; both pages get the same pointer, even when
  // it is null.
  if (server) Use(server);
  oTABAUTORBROWSE = std::make_shared<TABAUTORBROWSE>(this, server);
  oTABAUTORFORM = std::make_shared<TABAUTORFORM>(this, server);
  oDCTABCONTROL->AppendTab(kBrowsePage, "Buchungen", oTABAUTORBROWSE);
  oDCTABCONTROL->AppendTab(kFormPage, "Formular", oTABAUTORFORM);
  // The browse page is selected first, so the window opens on the list of postings.
  oDCTABCONTROL->SelectTab(kBrowsePage);
  SetFormParts(*oDCTABCONTROL, *oTABAUTORBROWSE, *oTABAUTORFORM, *oCCPSHCLOSE, *oCCPSHEDIT, *oCCPSHADD);
  PostInit(owner, extra);
}

ClassInfo& DTATABAUTOR_WD::StaticClass() {
  static ClassInfo info("DTATABAUTOR_WD", &DataEntryWindow::StaticClass());
  return info;
}

// --------------------------------------------------------------- behaviour

DTATABAUTOR::DTATABAUTOR(Object* owner, const Value& extra, std::shared_ptr<data::DATASERVER> server)
    : DTATABAUTOR_WD(owner, extra, server) {
  // The icon is set only when the application holds ICOAPP and that object is an ICON; otherwise
  // the window keeps its default icon.
  if (const auto icon = rt::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Dateneingabefenster von " + rt::AppText("CAPTION"));
  LBERECHNUNG_ = false;
  LNEU_ = false;
  LBEARBEITUNG_ = false;
  InitRecordCommands();
  // Each column is given as caption, field and width, e.g. "Betrag" shows BBETRAG thirteen wide.
  CREATEBROWSER(*oTABAUTORBROWSE, Server(),
                {{"Datum", Symbol("BDATUM"), 10},
                 {"Art", Symbol("BART"), 5},
                 {"Vorgang", Symbol("BTEXT"), 40},
                 {"H-Nr.", Symbol("HNR"), 5},
                 {"Betrag", Symbol("BBETRAG"), 13}});
  UseShellContextMenu();
  // The list holds four 16x16 images in this order; the browse tab takes image index 1 and the
  // form tab index 2 of it.
  auto images = std::make_shared<gui::ImageList>(gui::Dimension{16, 16});
  images->Add(ICOBROWSE());
  images->Add(ICOFORM());
  images->Add(ICONOTIZ());
  images->Add(ICOBITMAP());
  oDCTABCONTROL->SetImageList(images);
  oDCTABCONTROL->SetTabImage(kBrowsePage, 1);
  oDCTABCONTROL->SetTabImage(kFormPage, 2);
  oDCTABCONTROL->AddTipText(kBrowsePage, "Buchungen Browser");
  oDCTABCONTROL->AddTipText(kFormPage, "Buchung Formular");
  SetNonResize();
  // The window starts read-only, i.e. browsing, and then sends the go-top notification.
  SetReadOnly();
  Notify(data::kNotifyGoTop);
}

ClassInfo& DTATABAUTOR::StaticClass() {
  using W = DTATABAUTOR;
  // Def makes each command callable by name through send; the flags are exposed as properties
  // under names with a leading underscore.
  static ClassInfo info = rt::ClassTable("DTATABAUTOR", &DTATABAUTOR_WD::StaticClass())
                              .Def<&W::SELECTAUTORPAGE>("SELECTAUTORPAGE")
                              .Def<&W::PSHDELETE>("PSHDELETE")
                              .Def<&W::PSHSAVE>("PSHSAVE")
                              .Def<&W::PSHSAVEAS>("PSHSAVEAS")
                              .Def<&W::PSHCLOSE>("PSHCLOSE")
                              .Def<&W::PSHBERECHNEN>("PSHBERECHNEN")
                              .Def<&W::PSHREORG>("PSHREORG")
                              .Def<&W::PSHREORGOK>("PSHREORGOK")
                              .Prop<&W::LBEARBEITUNG_>("_LBEARBEITUNG")
                              .Prop<&W::LBERECHNUNG_>("_LBERECHNUNG")
                              .Prop<&W::CBARTALT_>("_CBARTALT");
  return info;
}

// The hook the shared base calls to make this window's browser for the browse page.
std::shared_ptr<EntryBrowser> DTATABAUTOR::NewBrowser(EntryBrowsePage& page) { return std::make_shared<BRWTAB>(page); }

std::shared_ptr<gui::DATACOLUMN> DTATABAUTOR::NewColumn(const BrowserColumnDef& def) {
  // Each column gets its width and a label made of the field and the caption from the column list
  // of the constructor.
  return std::make_shared<COLTAB>(def.width, data::HyperLabel(def.field, def.caption));
}

// The four picker buttons are on only while editing. On entering the edit state the code edits,
// the texts' edit ZTEXT and HNR are turned off, so their values come only from the pickers and the
// save, and the calculation button stays off until editing ends.
void DTATABAUTOR::EditStateControls(bool editing) {
  TABAUTORFORM& form = *oTABAUTORFORM;
  for (gui::PushButton* picker : {form.oCCPSHBUCHGART.get(), form.oCCPSHVERREART.get(), form.oCCPSHZINSART.get(),
                                  form.oCCPSHZINSMETH.get()}) {
    if (editing) {
      picker->Enable();
    } else {
      picker->Disable();
    }
  }
  if (editing) {
    // The codes come from the pickers, the main-claim number from the save.
    for (tessaral::sleStandard* edit : {form.oDCSLEZMETH.get(), form.oDCSLEVART.get(), form.oDCBART.get(),
                                        form.oDCZART.get(), form.oDCZTEXT.get(), form.oDCHNR.get()})
      edit->Disable();
    oCCPSHBERECHNEN->Disable();
  } else {
    oCCPSHBERECHNEN->Enable();
  }
}

// Shows the texts of the interest method and the offset type: the option lists hold [text, code]
// rows, and the first row whose second element equals the code numerically gives the caption. A
// code that is not numeric, or has no row, leaves the caption empty.
void DTATABAUTOR::SETINFO() {
  const auto& server = Server();
  // Without a server nothing is shown or read.
  if (!server) return;
  auto textOf = [](const rt::ArrayRef& rows, const Value& code) {
    if (!code.IsNumeric()) return std::string();
    for (const Value& row : *rows) {
      const rt::Array& pair = *row.AsArray();
      if (pair.size() >= 2 && pair[1].IsNumeric() && pair[1].AsNumber() == code.AsNumber()) return pair[0].AsString();
    }
    return std::string();
  };
  // In the edit state the codes as the edit has them.
  oTABAUTORFORM->oDCSLEZMETH->SetCaption(textOf(FILLZINSMETH(), EditedField(Value(Symbol("ZMETH")))));
  oTABAUTORFORM->oDCSLEVART->SetCaption(textOf(FILLVERREART(), EditedField(Value(Symbol("VART")))));
}

// Unless a new posting is under way (LNEU_), CHKEDIT must pass first. In the read-only state the
// form page is selected and the record committed before its BART is read, so CBARTALT_ holds the
// type the posting had when editing began; NumberPosting compares against it.
void DTATABAUTOR::PSHEDIT() {
  if (!LNEU_ && !CHKEDIT()) return;
  const auto& server = Server();
  if (!server) return;
  if (ReadOnly()) {
    oDCTABCONTROL->SelectTab(kFormPage);
    LBEARBEITUNG_ = true;
    CommitRecord();
    const Value type = server->FieldGet(Value(Symbol("BART")));
    // A BART that is no string leaves CBARTALT_ empty.
    CBARTALT_ = type.IsString() ? type.AsString() : std::string();
    SetReadWrite();
  } else {
    LBEARBEITUNG_ = false;
    // A date edit holding no day (ZBIS among them) stops the save here: the
    // save would store it as the empty date, which an empty ZBIS passes.
    // So does an amount that is not well formed, which would keep the old.
    if (FormRefusesUnreadableValue()) return;
    if (!SavePosting()) return;
  }
  // The form shows the posting as stored.
  server->Refresh();
  Notify(data::kNotifyGoTop);
}

std::string DTATABAUTOR::RecordInUseText() const {
  return "Die Buchung wird gerade an einem anderen Arbeitsplatz bearbeitet.\r\n"
         "Versuchen Sie es bitte zu einem späteren Zeitpunkt erneut."_a;
}

bool DTATABAUTOR::SavePosting() {
  // The posting as the edit has it, checked before anything is written.
  const BUCHG posting =
      DB_GETBG([this](std::string_view name) { return EditedField(Value(Symbol(std::string(name)))); });
  // The first failing check is shown by Hint at its control, and nothing is written.
  if (const CheckFailure failed = CheckPosting(posting); !failed.message.empty()) {
    Hint(failed.message, *failed.field);
    return false;
  }
  // A cost posting with a nonzero ZHNR must name a main claim found among the postings; a ZHNR of
  // 0 skips the lookup. The refusal beeps, shows an error box and the status text, then selects
  // the ZHNR edit.
  if (posting.ISKOSTEN() && posting.NZHNR_ != 0 && !MainClaimExists(posting.NZHNR_)) {
    const std::string refusal =
        "Zur Hauptforderungsnummer " + std::to_string(posting.NZHNR_) + " ist nicht vorhanden!";
    tessaral::ErrorBeep__();
    gui::ERRORBOX(Handle(), "Fehler", refusal).Show();
    StatusText(refusal);
    oTABAUTORFORM->oDCZHNR->SetFocus();
    oTABAUTORFORM->oDCZHNR->SelectAll();
    return false;
  }
  // The numbers the postings carry, read before the save takes its record.
  const std::int32_t highest = posting.ISHF() ? HighestMainClaimNumber() : 0;
  // StoreEdit gets the questions for a posting changed and one deleted elsewhere, and the
  // numbering step. The callback holds posting by reference, so it is valid only while SavePosting
  // runs.
  return StoreEdit("Die Buchung wurde inzwischen an einem anderen Arbeitsplatz geändert. Trotzdem speichern?"_a,
                   "Die Buchung wurde inzwischen an einem anderen Arbeitsplatz gelöscht. Als neue Buchung speichern?"_a,
                   [this, &posting, highest] { NumberPosting(posting, highest); });
}

// The checks run in a fixed order: type, booking date, amount empty, amount range; for an interest
// posting also rate empty, ZVON, and ZBIS only when it is set. An empty message means all passed.
DTATABAUTOR::CheckFailure DTATABAUTOR::CheckPosting(const BUCHG& posting) {
  TABAUTORFORM& form = *oTABAUTORFORM;
  if (!posting.VALIDBUCHG())
    return {"HINWEIS ZUR BUCHUNGSART:\r\nWählen Sie bitte eine Buchungsart aus."_a, form.oCCPSHBUCHGART.get()};
  bool error = false;
  std::string message;
  // The date goes to CONVVAR as DD.MM.YYYY text of type "C" with range 200; error and message are
  // set by the call.
  CONVVAR(Value(DateText(posting.DBDATUM_)), Value("C"), 200, error, message);
  if (error) return {WithMessage("HINWEIS ZUM BUCHUNGSDATUM:\r\n", message), form.oDCBDATUM.get()};
  // An amount the field could not take stays typed in its edit; the check
  // reads what the user sees there.
  if (std::string empty = EmptiedAmountHint(*form.oDCBBETRAG, "BUCHUNGSBETRAG", "einen Betrag"); !empty.empty())
    return {empty, form.oDCBBETRAG.get()};
  // The amount is read from the edit's text, trimmed, with all spaces removed: " 1 234,50 "
  // reaches CONVVAR as "1234,50".
  const std::string amount = rt::AllTrim(form.oDCBBETRAG->TextValue());
  CONVVAR(Value(rt::StrTran(amount, " ", "")), Value("C"), kAmountRange, error, message);
  if (error) return {WithMessage("HINWEIS ZUM BUCHUNGSBETRAG:\r\n", message), form.oDCBBETRAG.get()};
  const bool interest = posting.VALIDZINS();
  // The range for the interest dates depends on the kind: a base-rate posting takes 202, a
  // fixed-rate one 201, any other 200.
  const int range = posting.ISBASISZINS() ? 202 : posting.ISFESTZINS() ? 201 : 200;
  if (interest) {
    // An interest posting needs its rate; without interest the rate is not
    // read, and the form shows the 0,00 stored once saved.
    if (std::string empty = EmptiedAmountHint(*form.oDCZSATZ, "ZINSSATZ", "einen Zinssatz"); !empty.empty())
      return {empty, form.oDCZSATZ.get()};
    CONVVAR(Value(DateText(posting.DZVON_)), Value("C"), range, error, message);
    if (error) return {WithMessage("HINWEIS ZUM ZINSDATUM AB:\r\n", message), form.oDCZVON.get()};
  }
  if (interest && !posting.DZBIS_.IsEmpty()) {
    CONVVAR(Value(DateText(posting.DZBIS_)), Value("C"), range, error, message);
    if (error) return {WithMessage("HINWEIS ZUM ZINSDATUM BIS:\r\n", message), form.oDCZBIS.get()};
  }
  return {};
}

// before carries only the old type, so before.ISHF() tells whether the posting was a main claim
// when editing began. A main claim has ZHNR cleared and gets a new number when its HNR is 0 or it
// was not a main claim before; one kept as main claim keeps its number.
void DTATABAUTOR::NumberPosting(const BUCHG& posting, std::int32_t highest) {
  const auto& server = Server();
  BUCHG before;
  before.CBART_ = CBARTALT_;
  if (posting.ISHF()) {
    server->FieldPut(Value(Symbol("ZHNR")), Value(0));
    if (posting.NHNR_ == 0 || !before.ISHF())
      server->FieldPut(Value(Symbol("HNR")), Value(NextMainClaimNumber(highest)));
  } else if (posting.ISKOSTEN() || posting.ISZAHLUNG() || posting.ISGUTS() || posting.ISERLASS()) {
    // A cost posting takes the number of its main claim, which the save
    // found before it wrote anything.
    server->FieldPut(Value(Symbol("HNR")), Value(posting.ISKOSTEN() ? posting.NZHNR_ : 0));
    // Payments, credits and waivers end with both numbers 0; a cost posting keeps its ZHNR;
    // postings of other types are not touched here.
    if (!posting.ISKOSTEN()) server->FieldPut(Value(Symbol("ZHNR")), Value(0));
  }
}

// Returns 0 without writing when there is no application or ini data.
std::int32_t DTATABAUTOR::NextMainClaimNumber(std::int32_t highest) {
  MYAPP* app = CurrentApp();
  if (app == nullptr || !app->oIniData) return 0;
  // A claim file copied without its ini knows no last number: the numbers
  // its postings carry are given already.
  const std::int64_t last = std::max<std::int64_t>(app->oIniData->GetInt("Data", "LetzteHNR"), highest);
  const std::int64_t next = last + 1;
  // Past 99999 the result is 0 and the ini keeps its last number.
  if (next > kLastMainClaimNumber) return 0;
  app->oIniData->WPPS("Data", "LetzteHNR", std::to_string(next));
  return static_cast<std::int32_t>(next);
}

// The walk remembers the record number and suspends notifications, reads HNR from the first record
// on until visit returns false, the end is reached or a skip fails, then goes back to that record
// and resumes notifications. A HNR that is not numeric is passed over.
void DTATABAUTOR::WalkMainClaimNumbers(const std::function<bool(double)>& visit) {
  const auto& server = Server();
  const std::uint32_t recno = server->RecNo();
  server->SuspendNotification();
  server->GoTop();
  while (!server->EoF()) {
    const Value hnr = server->FieldGet(Value(Symbol("HNR")));
    if (hnr.IsNumeric() && !visit(hnr.AsNumber())) break;
    if (!server->Skip(1)) break;
  }
  server->GoTo(recno);
  server->ResetNotification();
}

bool DTATABAUTOR::MainClaimExists(std::int32_t number) {
  bool found = false;
  WalkMainClaimNumbers([&](double hnr) {
    // found holds only the result for the latest record, and the walk stops on the first match, so
    // a match is never overwritten.
    found = hnr == number;
    return !found;
  });
  return found;
}

std::int32_t DTATABAUTOR::HighestMainClaimNumber() {
  double highest = 0;
  WalkMainClaimNumbers([&](double hnr) {
    highest = std::max(highest, hnr);
    return true;
  });
  // The highest is capped at 99999 and cut to an integer; a file with no numeric HNR gives 0.
  return static_cast<std::int32_t>(std::min<double>(highest, kLastMainClaimNumber));
}

void DTATABAUTOR::PSHDELETE() {
  const auto& server = Server();
  if (!server) return;
  const Value text = server->FieldGet(Value(Symbol("BTEXT")));
  const Value date = server->FieldGet(Value(Symbol("BDATUM")));
  // The question names the trimmed BTEXT and the BDATUM; a text that is no string shows as empty,
  // and a value that is no date shows as the empty Date.
  const std::string question = "Daten der Buchung \r\n(" + rt::RTrim(text.IsString() ? text.AsString() : "") +
                               " vom " + rt::DToC(date.IsDate() ? date.AsDate() : rt::Date()) + ")" + "\r\n" +
                               "wirklich löschen?"_a;
  gui::TEXTBOX box(nullptr, "Quorvell", question, gui::kBoxYesNo | gui::kBoxIconQuestion);
  // Only "Yes" deletes, through PSHDELETEOK; "No" leaves the posting as it is.
  if (box.Show() == gui::BoxReply::Yes) PSHDELETEOK();
}

// ------------------------------------------------------------ registration

void RegisterBookingsWindow() {
  // The window is made from {owner, extra, server}: the owner as a raw pointer it does not own,
  // the server taken from the third argument by ServerOf.
  rt::ClassRegistry::Register("DTATABAUTOR", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<DTATABAUTOR>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1), data::ServerOf(rt::Arg(a, 2)));
  });
  rt::ClassRegistry::Register("TABAUTORBROWSE", [](Args a) -> std::shared_ptr<Object> {
    // The pages get only their owner; the server argument stays at its default.
    return std::make_shared<TABAUTORBROWSE>(rt::Arg(a, 0).AsObject().get());
  });
  rt::ClassRegistry::Register("TABAUTORFORM", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<TABAUTORFORM>(rt::Arg(a, 0).AsObject().get());
  });
  rt::ClassRegistry::Register("TABAUTORBILD", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<TABAUTORBILD>(rt::Arg(a, 0).AsObject().get());
  });
}

}  // namespace quorvell

/*
 * Builds the application's menu bars, tool bar and accelerator tables, and shows a chosen
 * top-level pop-up of MENDATA as a context menu. MENDATA_WD adds six pop-ups through AddPopup,
 * each item carrying a symbol, a caption and a description. It then adds a tool bar whose buttons
 * reuse the record and view item ids, and an accelerator table keyed to the same ids. MENDATA adds
 * the pop-up number and SHOWASPOPUP, which picks a pop-up by its 1-based position, lets the owner
 * prepare the menu, runs the pop-up and sends the chosen id to the owner if that window still
 * exists. MENSHELL_WD builds a smaller menu in the same manner.
 */
#include "program/app/app_menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <initializer_list>
#include <string>

#include "platform/gui/event.h"
#include "platform/gui/geometry_values.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/window.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"

namespace quorvell {
namespace {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using data::HyperLabel;
using rt::ClassInfo;
using rt::Value;

// Function key codes run consecutively from F1, so F1 plus 3 is F4.
constexpr unsigned kVkF4 = gui::VK_F1 + 3;

// One entry of a pop-up; an id of 0 makes a separator, and the other fields are then ignored.
struct Item {
  int id;  // 0: a separator
  const char* symbol;
  std::string caption;
  std::string description;
};

// A top-level pop-up: its items, appended to the menu and registered with
// it under the pop-up's own id.
void AddPopup(gui::MENU& menu, int id, const char* symbol, const std::string& caption,
              std::initializer_list<Item> items) {
  auto popup = std::make_shared<gui::MENU>();
  for (const Item& item : items) {
    if (item.id == 0) {
      popup->AppendSeparator();
    } else {
      popup->AppendItem(item.id, HyperLabel(item.symbol, item.caption, item.description));
    }
  }
  // The pop-up is filled before it is appended; its own id is registered with its symbol and
  // caption but no description.
  menu.AppendSubMenu(popup, caption);
  menu.RegisterItem(id, HyperLabel(symbol, caption));
}

}  // namespace

// ------------------------------------------------------------ MENDATA_WD

MENDATA_WD_ACCELERATOR::MENDATA_WD_ACCELERATOR() {
  // The key combinations trigger the same ids as the menu items; the ALT hints in the captions are
  // display text only.
  AddAccelKey(IDM_MENDATA_WD_DATEI_NEU_ID, 'D', gui::kModAlt);
  AddAccelKey(IDM_MENDATA_WD_DATEI_OEFFNEN_ID, 'O', gui::kModAlt);
  AddAccelKey(IDM_MENDATA_WD_DATEI_SPEICHERN_ID, 'S', gui::kModAlt);
  AddAccelKey(IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID, 'U', gui::kModAlt);
  AddAccelKey(IDM_MENDATA_WD_DATEI_ENDE_ID, kVkF4, gui::kModAlt);
}

ClassInfo& MENDATA_WD_ACCELERATOR::StaticClass() {
  static ClassInfo info("MENDATA_WD_ACCELERATOR", &gui::ACCELERATOR::StaticClass());
  return info;
}

MENDATA_WD::MENDATA_WD() {
  // The order of these calls fixes the top-level positions, with Datei first and Hilfe sixth, and
  // CONTEXTMENUNO counts these positions from 1.
  AddPopup(*this, IDM_MENDATA_WD_DATEI_ID, "_DATEI", "Datei",
           {{IDM_MENDATA_WD_DATEI_NEU_ID, "FILENEW", "Neu\tALT+D", "Neue Forderungsdatei erstellen"},
            {IDM_MENDATA_WD_DATEI_OEFFNEN_ID, "FILEOPEN", "&Öffnen\tALT+O"_a, "Öffnet eine Forderungsdatei"_a},
            {0, "", "", ""},
            {IDM_MENDATA_WD_DATEI_SPEICHERN_ID, "PSHSAVE", "&Speichern\tALT+S", "Forderungsdatei speichern"},
            {IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID, "PSHSAVEAS", "Speichern &unter ...\tALT+U",
             "Forderungsdatei speichern unter ..."},
            {0, "", "", ""},
            {IDM_MENDATA_WD_DATEI_ENDE_ID, "DATAWINDOWENDE", "&Ende\tALT+F4", "Programmende"}});
  AddPopup(*this, IDM_MENDATA_WD_DATENSATZ_ID, "_DATENSATZ", "Datensatz",
           {{IDM_MENDATA_WD_DATENSATZ_ERSTER_ID, "GOTOP", "Erster", ""},
            {IDM_MENDATA_WD_DATENSATZ_VORHERIGER_ID, "SKIPPREVIOUS", "Vorheriger", ""},
            {IDM_MENDATA_WD_DATENSATZ_NAECHSTER_ID, "SKIPNEXT", "Nächster"_a, ""},
            {IDM_MENDATA_WD_DATENSATZ_LETZTER_ID, "GOBOTTOM", "Letzter", ""},
            {0, "", "", ""},
            {IDM_MENDATA_WD_DATENSATZ_NEU_ID, "PSHADD", "Neu", ""},
            {IDM_MENDATA_WD_DATENSATZ_LOESCHEN_ID, "PSHDELETE", "Löschen"_a, ""}});
  AddPopup(*this, IDM_MENDATA_WD_ANSICHT_ID, "_ANSICHT", "Ansicht",
           {{IDM_MENDATA_WD_ANSICHT_FORMULAR_ID, "ANSICHTFORMULAR", "Formular", ""},
            {IDM_MENDATA_WD_ANSICHT_TABELLE_ID, "ANSICHTTABELLE", "Tabelle", ""}});
  AddPopup(*this, IDM_MENDATA_WD_KONFIGURATION_ID, "_KONFIGURATION", "Konfiguration",
           {{IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID, "DATAWINDOWBZSATZ", "Basissinssätze"_a, ""}});
  AddPopup(*this, IDM_MENDATA_WD_FENSTER_ID, "_FENSTER", "Fenster",
           {{IDM_MENDATA_WD_FENSTER_NEBENEINANDER_ID, "FENSTERNEBENEINANDER", "Nebeneinander", ""},
            {IDM_MENDATA_WD_FENSTER_UNTEREINANDER_ID, "FENSTERUNTEREINANDER", "Untereinander", ""},
            {0, "", "", ""},
            {IDM_MENDATA_WD_FENSTER_ALLE_SCHLIESSEN_ID, "FENSTERSCHLIESSEN", "Alle schließen"_a, ""}});
  AddPopup(*this, IDM_MENDATA_WD_HILFE_ID, "HILFE", "Hilfe",
           {{IDM_MENDATA_WD_HILFE_HILFE_ID, "HILFE", "Hilfe", "Öffnet einen Hilfehinweis"_a},
            {IDM_MENDATA_WD_HILFE_ABOUT_ID, "DLGABOUT", "About", "Öffnet das Aboutfenster"_a},
            {IDM_MENDATA_WD_HILFE_KONTAKT_ID, "DLGKONTAKT", "Kontakt", "Öffnet das Kontaktfenster"_a}});
  // The window list follows the items of "Fenster".
  SetAutoUpdate(4);

  // The second argument of each button is the menu id it sends, so the buttons act like the
  // Datensatz and Ansicht items.
  auto toolBar = std::make_shared<gui::TOOLBAR>();
  toolBar->SetButtonStyle(1);
  toolBar->AppendItem(129, IDM_MENDATA_WD_DATENSATZ_ERSTER_ID, "Erster Datensatz");
  toolBar->AppendItem(127, IDM_MENDATA_WD_DATENSATZ_VORHERIGER_ID, "Vorheriger Datensatz");
  toolBar->AppendItem(128, IDM_MENDATA_WD_DATENSATZ_NAECHSTER_ID, "Nächster Datensatz"_a);
  toolBar->AppendItem(130, IDM_MENDATA_WD_DATENSATZ_LETZTER_ID, "Letzter Datensatz");
  toolBar->AppendSeparator();
  toolBar->AppendItem(132, IDM_MENDATA_WD_ANSICHT_FORMULAR_ID, "Umschalten auf Eingabemaske");
  toolBar->AppendItem(131, IDM_MENDATA_WD_ANSICHT_TABELLE_ID, "Umschalten auf Browser-Ansicht");
  SetToolBar(toolBar);
  SetAccelerator(std::make_shared<MENDATA_WD_ACCELERATOR>());
}

ClassInfo& MENDATA_WD::StaticClass() {
  static ClassInfo info("MENDATA_WD", &gui::MENU::StaticClass());
  return info;
}

// --------------------------------------------------------------- MENDATA

MENDATA::MENDATA() {
  // Uses the same window-list setting as the form; 4 matches Fenster as the fifth pop-up counted
  // from 0.
  SetAutoUpdate(4);
  contextMenuNo_ = 1;
}

ClassInfo& MENDATA::StaticClass() {
  // Exposes the pop-up number as the property CONTEXTMENUNO and makes SHOWASPOPUP callable by
  // name.
  static ClassInfo info = rt::ClassTable("MENDATA", &MENDATA_WD::StaticClass())
                              .Prop<&MENDATA::ContextMenuNo, &MENDATA::CONTEXTMENUNO>("CONTEXTMENUNO")
                              .Def<&MENDATA::SHOWASPOPUP>("SHOWASPOPUP");
  return info;
}

bool MENDATA::SHOWASPOPUP(gui::Window* owner, std::optional<gui::Point> point, unsigned, unsigned) {
  // The menu and its owner may go while the pop-up is open.
  auto keep = weak_from_this().lock();
  // A given point is used as a global screen position; without one, the pop-up opens at the
  // cursor.
  const QPoint global = point ? QPoint(point->x, point->y) : QCursor::pos();
  const QList<QAction*> entries = ToQMenu()->actions();
  // Positions are 1-based: with six pop-ups, 0 or 7 returns false before anything is shown.
  if (contextMenuNo_ == 0 || contextMenuNo_ > static_cast<std::uint32_t>(entries.size())) return false;
  QMenu* popup = entries[static_cast<qsizetype>(contextMenuNo_ - 1)]->menu();
  // A plain top-level action has no menu; in that case, and when the owner is missing or
  // destroyed, the call ends here without sending any message.
  if (popup == nullptr || owner == nullptr || owner->IsDestroyed()) return false;
  std::weak_ptr<rt::Object> ownerLife = owner->weak_from_this();
  const bool shared = !ownerLife.expired();
  // An owner not held by a shared pointer has an expired weak reference from the start, so only
  // IsDestroyed counts for it; for a shared owner that has expired, the short-circuit returns
  // before the owner is touched.
  auto ownerGone = [&] { return (shared && ownerLife.expired()) || owner->IsDestroyed(); };
  gui::Event init{gui::WM_INITMENU};
  init.menu = this;
  // The owner receives WM_INITMENU with this menu first, and may update items or close itself
  // before the pop-up runs.
  gui::Window::Deliver(owner, init);
  if (ownerGone()) return true;
  // Run returns once the pop-up closes; the command is sent only for a nonzero id and an owner
  // that still exists.
  const int id = IdOf(gui::GetPopupMenuPresenter().Run(*popup, global));
  if (id != 0 && !ownerGone()) SendCommand(owner, id);
  return true;
}

// ------------------------------------------------------------ MENSHELL_WD

MENSHELL_WD_ACCELERATOR::MENSHELL_WD_ACCELERATOR() {
  AddAccelKey(IDM_MENSHELL_WD_DATEI_ENDE_ID, kVkF4, gui::kModAlt);
}

ClassInfo& MENSHELL_WD_ACCELERATOR::StaticClass() {
  static ClassInfo info("MENSHELL_WD_ACCELERATOR", &gui::ACCELERATOR::StaticClass());
  return info;
}

MENSHELL_WD::MENSHELL_WD() {
  auto file = std::make_shared<gui::MENU>();
  // The Datei sub-menu holds only Ende; Hilfe is a plain top-level item, not a pop-up.
  file->AppendItem(IDM_MENSHELL_WD_DATEI_ENDE_ID,
                   HyperLabel("DATEIENDE", "&Ende\tAlt+F4", "Ende der Applikation."));
  AppendSubMenu(file, "&Datei");
  AppendItem(IDM_MENSHELL_WD_HILFE_ID, HyperLabel("_HILFE", "&Hilfe"));
  SetAccelerator(std::make_shared<MENSHELL_WD_ACCELERATOR>());
}

ClassInfo& MENSHELL_WD::StaticClass() {
  static ClassInfo info("MENSHELL_WD", &gui::MENU::StaticClass());
  return info;
}

}  // namespace quorvell

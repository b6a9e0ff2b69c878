#pragma once
// The application's menus. MENDATA is the shell's menu bar and, a second
// time, the context menu of the data windows' browsers: SHOWASPOPUP shows
// one of its top-level pop-ups (CONTEXTMENUNO, from 1) at the mouse or at a
// screen point and sends the chosen command to the owner window. Its form
// MENDATA_WD builds the six pop-ups "Datei", "Datensatz", "Ansicht",
// "Konfiguration", "Fenster" (the window list) and "Hilfe" with every item
// registered under its command symbol, the tool bar (first, previous, next
// and last record, form and table view) and the accelerators Alt+D, Alt+O,
// Alt+S, Alt+U and Alt+F4.
//
// MENSHELL_WD, a small menu with "Ende" and "Hilfe", and its accelerators
// exist as classes; nothing in the program creates them.

#include <cstdint>
#include <optional>

#include "platform/gui/accelerator.h"
#include "platform/gui/geometry.h"
#include "platform/gui/menu.h"

namespace quorvell {

// Item ids of MENDATA_WD.
enum MendataId : int {
  IDM_MENDATA_WD_DATEI_ID = 27425,
  IDM_MENDATA_WD_DATEI_NEU_ID = 27426,
  IDM_MENDATA_WD_DATEI_OEFFNEN_ID = 27427,
  IDM_MENDATA_WD_DATEI_SPEICHERN_ID = 27429,
  IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID = 27430,
  IDM_MENDATA_WD_DATEI_ENDE_ID = 27432,
  IDM_MENDATA_WD_DATENSATZ_ID = 27433,
  IDM_MENDATA_WD_DATENSATZ_ERSTER_ID = 27434,
  IDM_MENDATA_WD_DATENSATZ_VORHERIGER_ID = 27435,
  IDM_MENDATA_WD_DATENSATZ_NAECHSTER_ID = 27436,
  IDM_MENDATA_WD_DATENSATZ_LETZTER_ID = 27437,
  IDM_MENDATA_WD_DATENSATZ_NEU_ID = 27439,
  IDM_MENDATA_WD_DATENSATZ_LOESCHEN_ID = 27440,
  IDM_MENDATA_WD_ANSICHT_ID = 27441,
  IDM_MENDATA_WD_ANSICHT_FORMULAR_ID = 27442,
  IDM_MENDATA_WD_ANSICHT_TABELLE_ID = 27443,
  IDM_MENDATA_WD_KONFIGURATION_ID = 27444,
  IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID = 27445,
  IDM_MENDATA_WD_FENSTER_ID = 27446,
  IDM_MENDATA_WD_FENSTER_NEBENEINANDER_ID = 27447,
  IDM_MENDATA_WD_FENSTER_UNTEREINANDER_ID = 27448,
  IDM_MENDATA_WD_FENSTER_ALLE_SCHLIESSEN_ID = 27450,
  IDM_MENDATA_WD_HILFE_ID = 27451,
  IDM_MENDATA_WD_HILFE_HILFE_ID = 27452,
  IDM_MENDATA_WD_HILFE_ABOUT_ID = 27453,
  IDM_MENDATA_WD_HILFE_KONTAKT_ID = 27454,
};

// Item ids of MENSHELL_WD.
enum MenshellId : int {
  IDM_MENSHELL_WD_DATEI_ENDE_ID = 15519,
  IDM_MENSHELL_WD_HILFE_ID = 15520,
};

class MENDATA_WD_ACCELERATOR : public platform::gui::ACCELERATOR {
 public:
  MENDATA_WD_ACCELERATOR();
  static platform::runtime::ClassInfo& StaticClass();  // "MENDATA_WD_ACCELERATOR"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class MENDATA_WD : public platform::gui::MENU {
 public:
  MENDATA_WD();
  static platform::runtime::ClassInfo& StaticClass();  // "MENDATA_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class MENDATA : public MENDATA_WD {
 public:
  MENDATA();
  static platform::runtime::ClassInfo& StaticClass();  // "MENDATA"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::uint32_t ContextMenuNo() const { return contextMenuNo_; }
  void CONTEXTMENUNO(std::uint32_t number) { contextMenuNo_ = number; }

  // Shows the top-level pop-up number CONTEXTMENUNO at the screen point (no
  // point: at the mouse) and sends the chosen item's command to the owner
  // window. The flags are accepted for the window system's placement
  // options and not otherwise used. True when the pop-up was shown; false
  // without an owner window or when there is no pop-up of that number.
  bool SHOWASPOPUP(platform::gui::Window* owner, std::optional<platform::gui::Point> point = std::nullopt,
                   unsigned flags = 0, unsigned moreFlags = 0);

 private:
  std::uint32_t contextMenuNo_ = 1;
};

class MENSHELL_WD_ACCELERATOR : public platform::gui::ACCELERATOR {
 public:
  MENSHELL_WD_ACCELERATOR();
  static platform::runtime::ClassInfo& StaticClass();  // "MENSHELL_WD_ACCELERATOR"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class MENSHELL_WD : public platform::gui::MENU {
 public:
  MENSHELL_WD();
  static platform::runtime::ClassInfo& StaticClass();  // "MENSHELL_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

}  // namespace quorvell

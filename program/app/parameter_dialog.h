#pragma once
// The calculation parameters of the open claim file: a modal dialog that
// the bookings window shows before a calculation run. It offers the output
// medium, the details flag, the day-count method, the allocation order,
// the internal file reference and the calculation date ("Bis Datum"),
// filled from [Data] and [Forderungsbezeichnung] of the claim file's side
// ini (the application object's OINIDATA) and from the date of the latest
// posting (the work area "Sy_Fggen" must be open).
//
// "Weiter" checks the date: ten characters and a valid date, not before
// the latest posting, not after today plus one year; on success it writes
// medium, details, day-count method and allocation order back under [Data]
// and fills the record of results, read by the caller after the dialog has
// ended (LOK_ true). A failed check shows its message, then asks whether to
// give up the calculation. "Abbrechen" asks the same. Giving up leaves
// LOK_ false and the ini untouched. Esc and the window commands (the close
// box, Alt+F4) are refused with a notice (window_command_refusal.h): only
// the two buttons end the dialog.

#include <cstdint>
#include <memory>
#include <string>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "library/dialogs/standard_edits.h"
#include "platform/gui/buttons.h"
#include "platform/runtime/date.h"

namespace tessaral {
class IniFile;
}

namespace quorvell {

// The form, built from the template "DLGFORDGPARAM_WD", modal.
class DLGFORDGPARAM_WD : public tessaral::dlgWindow {
 public:
  DLGFORDGPARAM_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGFORDGPARAM_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::PushButton> oCCPSHWEITER;           // 100
  std::shared_ptr<platform::gui::PushButton> oCCPSHABBRUCH;          // 101
  std::shared_ptr<tessaral::txtStandard> oDCSC_BERDATUM;             // 102
  std::shared_ptr<tessaral::txtStandard> oDCSC_INTERNESAZ;           // 103
  std::shared_ptr<tessaral::sleStandard> oDCSLEINTERNESAZ;           // 104
  std::shared_ptr<tessaral::sleStandard> oDCSLEBERDATUM;             // 105
  std::shared_ptr<tessaral::txtStandard> oDCTXTBISDATUMSFORMAT;      // 106
  std::shared_ptr<tessaral::cmbStandard> oDCCMBZINSMETH;             // 107
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSMETHODE;          // 108
  std::shared_ptr<tessaral::cmbStandard> oDCCMBVERREART;             // 109
  std::shared_ptr<tessaral::txtStandard> oDCSC_VERRECHART;           // 110
  std::shared_ptr<platform::gui::PushButton> oCCPSHHEUTE;            // 111
  std::shared_ptr<tessaral::txtStandard> oDCSC_AUSGABE;              // 112
  std::shared_ptr<tessaral::cmbStandard> oDCCMBAUSGABE;              // 113
  std::shared_ptr<tessaral::chkStandard> oDCCHECKBOXDETAILS;         // 114
  std::shared_ptr<tessaral::chkStandard> oDCCHECKBOXDATEI;           // 115
};

class DLGFORDGPARAM : public DLGFORDGPARAM_WD {
 public:
  explicit DLGFORDGPARAM(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DLGFORDGPARAM"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The record of results (see the top of this file); the others count only
  // when LOK_ is true.
  bool LOK_ = false;
  std::uint8_t NGAUSGABE_ = 0;  // 1 HTML, 2 PDF, 3 RTF
  bool LGDETAILS_ = false;
  bool LGFILE_ = false;
  std::uint8_t NGZINSMETH_ = 0;
  std::string CGZINSMETH_;
  std::uint8_t NGVERREART_ = 0;
  std::string CGVERREART_;
  std::string CINTERNESAZ_;  // as typed, blanks kept
  // Until confirmed the latest posting date; afterwards the calculation
  // date.
  platform::runtime::Date DFBDATUM_;

  // Fills the controls from the ini and the claim file.
  void GETVARS();
  void GETGAUSGABE();
  void GETGZINSMETH();
  void GETGVERREART();
  // Take a list's selection into the record and write its code back.
  void PUTGAUSGABE();
  void PUTGZINSMETH();
  void PUTGVERREART();
  // The code of a row (from 1) of the kept option lists; a position outside
  // the list is taken as 1.
  std::uint8_t NTONAUSG__(std::uint32_t position) const;
  std::uint8_t NTONZMETH__(std::uint32_t position) const;
  std::uint8_t NTONVART__(std::uint32_t position) const;

  void PSHHEUTE();
  void PSHWEITER();
  void PSHABBRUCH();
  // The refusal of Esc and the window commands, then the dialog's own.
  long Dispatch(platform::gui::Event& event) override;

 private:
  std::shared_ptr<tessaral::IniFile> Ini() const;
  // Fills a list from a fresh option list and selects the stored code.
  platform::runtime::ArrayRef Fill(tessaral::cmbStandard& list, const char* optionList, const char* key,
                                   bool mediumDefault);
  // The code of the list's selection; written back under the key.
  std::uint8_t Put(const tessaral::cmbStandard& list, const platform::runtime::ArrayRef& options, const char* key,
                   std::uint8_t none, std::string* text);
  // Ends the dialog given up: LOK_ false.
  void GiveUp();

  platform::runtime::ArrayRef ausgabe_, zinsmeth_, verreart_;
};

}  // namespace quorvell

#pragma once
// The library's two information windows.
//
// dlgKontakt, the contact window: a modal dialog with the maker's logo, the
// contact lines in blue and two system figures (free memory in KB, free
// system resources in percent). Opening it (Open, or creating it by its
// class name DLGKONTAKT as the program's menu does) shows it at once,
// centred on its owner, and returns when it is closed; it is shown exactly
// once, also when a caller shows it again afterwards.
//
// SY_VERSION_ (class _SY_VERSION), the version window: a modeless dialog
// listing the login and user names, the run time's version, the station's
// name, the language, the default table driver, memory figures and the
// application's folders. Names the application object lacks (the program's
// has no LOGINNAME, USERNAME or USERLANG) leave their fields empty.
//
// The figures come from the run time's memory query (platform/os/
// system_info.h), which tests replace.

#include <memory>
#include <string>
#include <vector>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/controls.h"

namespace tessaral {

// The contact lines of the library's maker and the copyright line.
struct ContactSettings {
  std::string name;               // the contact's name line
  std::string academicTitle;      // an academic-title line
  std::string professionalTitle;  // a professional-title line
  std::string address;            // the postal address
  std::string telephone;
  std::string mailAndWeb;  // the mail address and the web address
  std::string secondWeb;   // a second web address
  std::string mail;        // opened by psbEMail
  std::string web;         // opened by psbWeb
  std::string copyright;   // the version window's last line
};
const ContactSettings& Contact();

// The form of the contact window, built from the template DLGKONTAKT_WD.
class dlgKontakt_wd : public dlgWindow {
 public:
  dlgKontakt_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGKONTAKT_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::FixedIcon> oDCicoQV1;
  std::shared_ptr<txtStandard> oDCtxtFixedText1, oDCtxtFixedText2, oDCtxtFixedText3, oDCtxtFixedText4,
      oDCtxtFixedText5, oDCtxtFixedText6, oDCtxtFixedText7;
  std::shared_ptr<frmStandard> oDCgrpTrennung, oDCgrpTrennung2, oDCgrpResourcen;
  std::shared_ptr<platform::gui::PushButton> oCCpshOk;
  std::shared_ptr<txtStandard> oDCtxtFreeResources, oDCtxtSystemResourcen, oDCtxtFreierSpeicher, oDCtxtFreeMemory;
};

class dlgKontakt : public dlgKontakt_wd {
 public:
  // Builds the window with its figures; Open shows it.
  explicit dlgKontakt(platform::runtime::Object* owner);

  // Makes the contact window and shows it centred on its owner; returns
  // once the user closed it.
  static std::shared_ptr<dlgKontakt> Open(platform::runtime::Object* owner);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGKONTAKT"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The window shows once; a later Show does nothing.
  void Show(int showState = platform::gui::SW_SHOW) override;
  // How often the window was shown (0 or 1).
  int Showings() const { return showings_; }

  // Opens a new mail to the contact address with the subject QV-Welkarn.
  void psbEMail();
  void pshOk();
  // Opens the contact web address.
  void psbWeb();

 private:
  int showings_ = 0;
};

// The version window, built from the template _SY_VERSION.
class SY_VERSION_ : public platform::gui::DialogWindow {
 public:
  SY_VERSION_(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "_SY_VERSION"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void ClosePB();
  // Fills the value fields (once, at creation).
  void PostInit(platform::runtime::Object* owner, const Value& extra) override;

  // The controls by template id, 100 to 127.
  platform::gui::Control* Field(int id) const;

 private:
  std::vector<std::shared_ptr<platform::gui::Control>> controls_;
};

// A number's text laid into the picture "@R 9999,999" (four characters, a
// comma, three more), blanks around it removed; a text of more than seven
// digits shows whole, with the comma before its last three.
std::string MemoryText(long long figure);

// Registers DLGKONTAKT and _SY_VERSION with the class registry.
void RegisterContactClasses();

}  // namespace tessaral

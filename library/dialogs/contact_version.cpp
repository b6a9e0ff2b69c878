#include "library/dialogs/contact_version.h"

#include "library/dialogs/form_controls.h"
#include <initializer_list>

#include "library/dialogs/window_functions.h"
#include "platform/gui/drawing.h"
#include "platform/gui/picture.h"
#include "platform/os/shell.h"
#include "platform/os/system_info.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

using platform::gui::Color;
using platform::gui::FixedText;
using platform::data::HyperLabel;
using platform::gui::PushButton;
using platform::gui::ResourceId;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Object;

// Pure blue, used for the contact labels and the separator frames.
constexpr Color kBlue(0, 0, 255);

// A property of the application object where it has it; empty otherwise.
std::string AppTextIfPresent(const char* name) {
  // A missing property and nil both give the empty text; other non-text values go through AsText.
  const auto value = platform::runtime::AppGet(name);
  if (!value || value->IsNil()) return {};
  return value->IsString() ? value->AsString() : platform::runtime::AsText(*value);
}

}  // namespace

const ContactSettings& Contact() {
  // A function-local static: built once, on the first call, and then shared by every caller.
  static const ContactSettings settings{
      "Welkarn Software",
      "Dipl.-Inform.",
      "Software für Rechtsanwälte und Inkasso"_a,
      "Postfach 10 20 30, 12345 Musterstadt",
      "Telefon 0123 456789, Telefax 0123 456780",
      "info@welkarn.example  -  www.welkarn.example",
      "www.quorvell.example",
      "info@welkarn.example",
      "https://www.welkarn.example",
      "Copyright © Welkarn Software. Alle Rechte vorbehalten."_a,
  };
  return settings;
}

// ---------------------------------------------------------------- dlgKontakt_wd

dlgKontakt_wd::dlgKontakt_wd(Object* owner, const Value& extra)
    : dlgWindow(owner, ResourceId::Library("DLGKONTAKT_WD"), true) {
  // PreInit runs before any control is bound, and PostInit after the last one and after the
  // caption is set.
  PreInit(owner, extra);
  const ContactSettings& c = Contact();
  // Each control is bound by resource id (100 to 115 here) and runtime name, with a starting
  // caption; most of the texts come from Contact().
  oDCicoQV1 = BindControl<platform::gui::FixedIcon>(*this, 100, "ICOQV1", "");
  oDCtxtFixedText2 = BindControl<txtStandard>(*this, 101, "TXTFIXEDTEXT2", c.academicTitle);
  oDCtxtFixedText3 = BindControl<txtStandard>(*this, 102, "TXTFIXEDTEXT3", c.professionalTitle);
  oDCtxtFixedText5 = BindControl<txtStandard>(*this, 103, "TXTFIXEDTEXT5", c.telephone);
  oDCtxtFixedText6 = BindControl<txtStandard>(*this, 104, "TXTFIXEDTEXT6", c.mailAndWeb);
  oDCtxtFixedText7 = BindControl<txtStandard>(*this, 105, "TXTFIXEDTEXT7", c.secondWeb);
  oDCgrpTrennung2 = BindControl<frmStandard>(*this, 106, "GRPTRENNUNG2", "");
  // The frames get their blue here; dlgKontakt gives it again to them and to the labels.
  oDCgrpTrennung2->SetTextColor(kBlue);
  oDCtxtFixedText1 = BindControl<txtStandard>(*this, 107, "TXTFIXEDTEXT1", c.name);
  oDCgrpTrennung = BindControl<frmStandard>(*this, 108, "GRPTRENNUNG", "");
  oDCgrpTrennung->SetTextColor(kBlue);
  oDCtxtFixedText4 = BindControl<txtStandard>(*this, 109, "TXTFIXEDTEXT4", c.address);
  oCCpshOk = BindControl<PushButton>(*this, 110, "PSHOK", "Ok");
  oDCgrpResourcen = BindControl<frmStandard>(*this, 111, "GRPRESOURCEN", "Systemdaten");
  // Placeholder captions for the two figures, which dlgKontakt replaces.
  oDCtxtFreeResources = BindControl<txtStandard>(*this, 112, "TXTFREERESOURCES", "Free Resources");
  oDCtxtSystemResourcen = BindControl<txtStandard>(*this, 113, "TXTSYSTEMRESOURCEN", "Systemresourcen:");
  oDCtxtFreierSpeicher = BindControl<txtStandard>(*this, 114, "TXTFREIERSPEICHER", "Freier Speicher:");
  oDCtxtFreeMemory = BindControl<txtStandard>(*this, 115, "TXTFREEMEMORY", "Free Memory");
  // dlgKontakt replaces this caption with one that names the application.
  SetCaption("Kontakt");
  PostInit(owner, extra);
}

ClassInfo& dlgKontakt_wd::StaticClass() {
  static ClassInfo info("DLGKONTAKT_WD", &dlgWindow::StaticClass());
  return info;
}

// ------------------------------------------------------------------ dlgKontakt

dlgKontakt::dlgKontakt(Object* owner) : dlgKontakt_wd(owner, Value()) {
  // The figures are taken before the window shows them; the dynamic-memory
  // figure is asked as the run time's memory query expects, and not shown.
  platform::os::MemoryFigure(2);
  // Figure 0 is divided by 1024 for the KB caption; integer division drops the remainder, so
  // 5,000,000 gives 4882.
  const long long freeKb = platform::os::MemoryFigure(0) / 1024;
  // Figure 100 is shown as a percentage.
  const long long resources = platform::os::MemoryFigure(100);

  // The icon is set only when the application object has an ICOAPP that is an ICON.
  if (const auto icon = platform::runtime::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<platform::gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Kontaktfenster von " + platform::runtime::AppText("CAPTION"));

  // The whole number with full stops between thousands, however large.
  oDCtxtFreeMemory->SetCaption(platform::runtime::FormatFixed(static_cast<double>(freeKb), 0, ',', '.') + " KB frei");
  // Str with length 3 gives the percentage a three-character field.
  oDCtxtFreeResources->SetCaption(platform::runtime::Str(Value(resources), 3) + " % frei");

  // Labels 1 to 7 and both frames are coloured together.
  for (Window* blue : std::initializer_list<Window*>{
           oDCtxtFixedText1.get(), oDCtxtFixedText2.get(), oDCtxtFixedText3.get(), oDCgrpTrennung.get(),
           oDCtxtFixedText4.get(), oDCtxtFixedText5.get(), oDCtxtFixedText6.get(), oDCtxtFixedText7.get(),
           oDCgrpTrennung2.get()})
    blue->SetTextColor(kBlue);
}

std::shared_ptr<dlgKontakt> dlgKontakt::Open(Object* owner) {
  auto window = std::make_shared<dlgKontakt>(owner);
  // With an owner window, CenterWindowC places the dialog relative to that window; only the branch
  // without an owner window calls Show here.
  if (const Window* reference = window->OwnerWindow()) {
    CenterWindowC(window.get(), reference);
  } else {
    // Without an owner window: in the middle of the screen.
    window->Center();
    window->Show();
  }
  return window;
}

ClassInfo& dlgKontakt::StaticClass() {
  // Binds the three button names to the handlers below.
  static ClassInfo info = platform::runtime::ClassTable("DLGKONTAKT", &dlgKontakt_wd::StaticClass())
                              .Def<&dlgKontakt::psbEMail>("PSBEMAIL")
                              .Def<&dlgKontakt::pshOk>("PSHOK")
                              .Def<&dlgKontakt::psbWeb>("PSBWEB");
  return info;
}

// Only the first Show that is not a hide reaches the window: after Open's Show, a later Show from
// the caller returns at once. A hide always goes through.
void dlgKontakt::Show(int showState) {
  if (showState != platform::gui::SW_HIDE) {
    if (showings_ > 0) return;
    ++showings_;
  }
  dlgKontakt_wd::Show(showState);
}

void dlgKontakt::psbEMail() {
  // Opens a mail link to Contact().mail with a fixed subject through the shell.
  platform::os::ShellOpen("open", "mailto:" + Contact().mail + "?subject=QV-Welkarn", platform::os::kShowNormal);
}

void dlgKontakt::pshOk() { EndDialog(); }

// With no verb, the shell does its default action for the link and shows it without activating it.
void dlgKontakt::psbWeb() { platform::os::ShellOpen("", Contact().web, platform::gui::SW_SHOWNOACTIVATE); }

// ----------------------------------------------------------------- SY_VERSION_

SY_VERSION_::SY_VERSION_(Object* owner, const Value& extra)
    : DialogWindow(owner, ResourceId::Library("_SY_VERSION"), false) {
  PreInit(owner, extra);
  struct TextField {
    int id;
    const char* name;
    bool standard;  // a txtStandard, else the platform's fixed text
  };
  // Each entry gives the control's id, its runtime name and whether it is a txtStandard. The
  // ...TEXT entries receive PostInit's values; the ...FT entries keep their captions.
  static const TextField textFields[] = {
      {101, "LOGINNAMEFT", true},      {102, "USERNAMEFT", true},       {103, "VERSIONINFOFT", true},
      {104, "RDDNAMEFT", true},        {105, "DATAPATHFT", false},      {106, "SYSTEMPATHFT", false},
      {107, "REPORTSPATHFT", false},   {108, "STATIONNUMBERFT", true},  {109, "RUNTIMEPATHFT", false},
      {110, "LANGUAGEFT", true},       {111, "MEMORYFT", false},        {112, "RESOURCESFT", false},
      {113, "PROGRAMMERFT", false},    {114, "LOGINNAMETEXT", true},    {115, "USERNAMETEXT", true},
      {116, "VERSIONINFOTEXT", true},  {117, "STATIONNUMBERTEXT", true}, {118, "LANGUAGETEXT", true},
      {119, "RDDNAMETEXT", true},      {120, "MEMORYTEXT", false},      {121, "RESOURCESTEXT", false},
      {122, "DATAPATHTEXT", false},    {123, "SYSTEMPATHTEXT", false},  {124, "REPORTSPATHTEXT", false},
      {125, "RUNTIMEPATHTEXT", false}, {126, "DYNAMICFT", false},       {127, "DYNAMICTEXT", false},
  };
  // The close button, id 100, is made apart from the table and stored first in controls_.
  auto close = std::make_shared<PushButton>(*this, 100);
  close->SetHyperLabel(HyperLabel("CLOSEPB", "Close"));
  controls_.push_back(close);
  // Controls are created and stored in table order, and Field searches them in that order.
  for (const TextField& field : textFields) {
    std::shared_ptr<platform::gui::Control> control;
    if (field.standard) {
      control = std::make_shared<txtStandard>(*this, field.id);
    } else {
      control = std::make_shared<FixedText>(*this, field.id);
    }
    const std::string caption = field.id == 113 ? Contact().copyright : Template().Find(field.id)->text;
    control->SetHyperLabel(HyperLabel(field.name, caption));
    // The same caption goes to the hyper label and to the control itself.
    control->SetCaption(caption);
    controls_.push_back(std::move(control));
  }
  SetCaption("Version Information Dialog Window");
  PostInit(owner, extra);
}

ClassInfo& SY_VERSION_::StaticClass() {
  // Binds CLOSEPB to ClosePB on top of DialogWindow's entries.
  static ClassInfo info = platform::runtime::ClassTable("_SY_VERSION", &DialogWindow::StaticClass())
                              .Def<&SY_VERSION_::ClosePB>("CLOSEPB");
  return info;
}

// Linear search by control id; the set lambda in PostInit skips the null given for an id no
// control has.
platform::gui::Control* SY_VERSION_::Field(int id) const {
  for (const auto& control : controls_)
    if (control->ControlID() == id) return control.get();
  return nullptr;
}

void SY_VERSION_::ClosePB() { EndDialog(); }

// Called at the end of the constructor, once every control exists, so each value field can be
// found by its id.
void SY_VERSION_::PostInit(Object*, const Value&) {
  auto set = [this](int id, const std::string& text) {
    if (platform::gui::Control* field = Field(id)) field->SetCaption(text);
  };
  // The program's application object has no login or user name and no
  // language: those fields stay empty.
  set(114, AppTextIfPresent("LOGINNAME"));
  set(115, AppTextIfPresent("USERNAME"));
  set(116, platform::os::RuntimeVersion());
  set(117, platform::os::StationName());
  set(118, AppTextIfPresent("USERLANG"));
  set(119, platform::runtime::ProcessSettings().defaultDriver);
  set(127, " " + MemoryText(platform::os::MemoryFigure(2)) + "k");
  set(121, " " + platform::runtime::AllTrim(platform::runtime::AsText(Value(platform::os::MemoryFigure(100)))) + "%");
  set(120, " " + MemoryText(platform::os::MemoryFigure(0)) + "k");
  set(122, platform::runtime::AppText("PATHDBF"));
  set(123, platform::runtime::AppText("PATHSYS"));
  set(124, platform::runtime::AppText("PATHREP"));
  set(125, platform::runtime::AppText("PATHSYS"));
}

std::string MemoryText(long long figure) {
  // The length of the figure's text decides the format. More than seven characters get a comma
  // before the last three, so 12345678 gives "12345,678"; shorter ones go through the picture, and
  // AllTrim drops the blanks around the result.
  const std::string text = platform::runtime::AsText(Value(figure));
  // The picture has room for seven characters; a longer figure keeps all
  // its digits.
  if (text.size() > 7) return text.substr(0, text.size() - 3) + "," + text.substr(text.size() - 3);
  return platform::runtime::AllTrim(platform::runtime::Transform(Value(text), "@R 9999,999"));
}

// Until this runs, the runtime cannot construct either dialog by name.
void RegisterContactClasses() {
  // Construction of DLGKONTAKT by name goes through Open, so that dialog is placed and shown as by
  // a direct call; argument 0 is the owner.
  platform::runtime::ClassRegistry::Register("DLGKONTAKT", [](Args a) -> std::shared_ptr<Object> {
    return dlgKontakt::Open(platform::runtime::Arg(a, 0).AsObject().get());
  });
  platform::runtime::ClassRegistry::Register("_SY_VERSION", [](Args a) -> std::shared_ptr<Object> {
    // _SY_VERSION is constructed directly from the owner and argument 1, and it is not shown here.
    return std::make_shared<SY_VERSION_>(platform::runtime::Arg(a, 0).AsObject().get(), platform::runtime::Arg(a, 1));
  });
}

}  // namespace tessaral

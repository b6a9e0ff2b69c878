/*
 * Implements the log window. dlgLog_wd binds the template's controls, and dlgLog fills them from
 * the application's settings and appends one entry per Log call, to the list view with lamps or to
 * the text edit, whichever the view box selects at that moment. Show restores the placement from
 * the ini file, clamped to the screen, and SaveState writes the boxes and the placement back once,
 * from Close or EndDialog.
 */
#include "library/dialogs/log_window.h"

#include "library/dialogs/form_controls.h"
#include <algorithm>
#include <string>

#include "library/dialogs/log_icons.h"
#include "library/dialogs/window_functions.h"
#include "library/util/ini_file.h"
#include "library/util/time_functions.h"
#include "library/util/tokens.h"
#include "platform/gui/event_pump.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/image_list.h"
#include "platform/gui/key_stroke.h"
#include "platform/os/process.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using data::HyperLabel;
using gui::ResourceId;
using rt::Args;
using rt::ClassInfo;
using rt::Object;

constexpr const char* kSection = "System";
constexpr const char* kMessageColumn = "MESSAGE";
constexpr int kSmallest = 50;  // the least width and height the window is put back with

bool AppFlag(const char* name) {
  const auto value = rt::AppGet(name);
  // A missing setting, or one that is not a logical, counts as false.
  return value && value->IsLogical() && value->AsLogical();
}

// 1, 2 or 3; anything else counts as 3.
int LevelOf(const Value& level) {
  if (level.IsNumeric()) {
    const double n = level.AsNumber();
    // 2.0 gives 2, while 2.5, 0 or a text give 3.
    if (n == 1 || n == 2 || n == 3) return static_cast<int>(n);
  }
  return 3;
}

const char* PrefixOf(int level) {
  switch (level) {
    case 1: return "#  ";
    case 2: return "-  ";
    default: return "   ";
  }
}

std::string TextOf(const Value& text) { return text.IsString() ? text.AsString() : rt::AsText(text); }

std::string TimeOfDay() { return SecondsToTimeString(static_cast<std::uint32_t>(rt::Now().SecondsSinceMidnight())); }

IniFile AppIniFile() { return IniFile(rt::AppText("INIFILENAME")); }

const char* Flag(const std::shared_ptr<chkStandard>& box) { return box->Checked() ? "1" : "0"; }

// Reads the n-th part of "x, y, width, height" as SaveState writes it: part 1 is x, 2 is y, 3 is
// width and 4 is height.
long long PartOf(const std::string& placement, long n) { return rt::Val(Token(placement, n)).AsInteger(); }

}  // namespace

// ------------------------------------------------------------------ dlgLog_wd

dlgLog_wd::dlgLog_wd(Object* owner, const Value& extra)
    : dlgSizeable(owner, ResourceId::Library("DLGLOG_WD"), false) {
  // PreInit runs before the controls are bound and PostInit runs after them, both with the same
  // owner and extra value.
  PreInit(owner, extra);
  oDCchkOnTop = BindControl<chkStandard>(*this, 100, "CHKONTOP", "&Vordergrund");
  oDCchkListView = BindControl<chkStandard>(*this, 101, "CHKLISTVIEW", "List&view");
  oDCchkLog = BindControl<chkStandard>(*this, 102, "CHKLOG", "Log &aktiv");
  oCCpshClear = BindControl<gui::PushButton>(*this, 103, "PSHCLEAR", "&Löschen"_a);
  oDClivLog = BindControl<livStandard>(*this, 104, "LIVLOG", "");
  oDClivLog->AddExStyle(gui::LVS_EX_HEADERDRAGDROP | gui::LVS_EX_FULLROWSELECT | gui::LVS_EX_GRIDLINES);
  oDCmleLog = BindControl<gui::MultiLineEdit>(*this, 105, "MLELOG", "");
  SetCaption("");
  PostInit(owner, extra);
}

ClassInfo& dlgLog_wd::StaticClass() {
  static ClassInfo info("DLGLOG_WD", &dlgSizeable::StaticClass());
  return info;
}

// --------------------------------------------------------------------- dlgLog

dlgLog::dlgLog(Object* owner) : dlgLog_wd(owner) {
  if (const auto icon = rt::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Logfenster von " + rt::AppText("CAPTION"));
  oDCchkLog->SetChecked(AppFlag("LOGSHOW"));
  oDCchkOnTop->SetChecked(AppFlag("LOGTOP"));
  oDCchkListView->SetChecked(AppFlag("LISTVIEW"));
  if (oDCchkOnTop->Checked()) SetTopMost(true);
  // Only one of the two views is visible at a time, and the list view box chooses which.
  if (oDCchkListView->Checked()) {
    oDCmleLog->Hide();
  } else {
    oDClivLog->Hide();
  }
  // The lamps and the columns must exist before the first Log below adds a list item, and that
  // entry appears only when logging is switched on.
  CreateImageList();
  CreateListView();
  Log(Value(rt::AppText("CAPTION") + " " + platform::os::CommandLine() + " gestartet."));
  oDClivLog->SetFocus();
  // The log window may be made smaller than its template.
  ClearMinimumSize();
}

ClassInfo& dlgLog::StaticClass() {
  static ClassInfo info = rt::ClassTable("DLGLOG", &dlgLog_wd::StaticClass())
                              .Def<&dlgLog::Log>("LOG")
                              .Def<&dlgLog::CreateListView>("CREATELISTVIEW")
                              .Def<&dlgLog::CreateImageList>("CREATEIMAGELIST")
                              .Def<&dlgLog::pshClear>("PSHCLEAR");
  return info;
}

void dlgLog::CreateListView() {
  // Column widths in characters of the dialog's font.
  const int character = gui::DialogBaseUnits(Template().fontFace, Template().fontSize).baseX;
  oDClivLog->AddColumn(std::make_shared<gui::ListViewColumn>(kTimeColumn, "Uhrzeit", 10 * character));
  oDClivLog->AddColumn(std::make_shared<gui::ListViewColumn>(kMessageColumn, "Beschreibung", 20 * character));
}

void dlgLog::CreateImageList() {
  auto images = std::make_shared<gui::ImageList>(gui::Dimension{16, 16});
  images->Add(icoRed());
  images->Add(icoYellow());
  images->Add(icoGreen());
  oDClivLog->SetSmallImageList(images);
}

void dlgLog::Log(const Value& text, const Value& level) {
  // Logging stops silently once the window is destroyed or the log box is unchecked.
  if (IsDestroyed() || !oDCchkLog->Checked()) return;
  const int lamp = LevelOf(level);
  if (oDCchkListView->Checked()) {
    gui::ListViewItem item;
    item.SetValue(kTimeColumn, Value(TimeOfDay()));
    item.SetValue(kMessageColumn, text);
    item.SetImageIndex(lamp);
    oDClivLog->AddItem(item);
    // The new item is the last one (counted from 1) and is scrolled into view; AutoSize then
    // refits every column.
    oDClivLog->EnsureVisible(oDClivLog->ItemCount());
    oDClivLog->AutoSize();
    return;
  }
  // A level-1 line thus starts with "#  ", then the time, two blanks and the text, and ends with
  // CR LF.
  oDCmleLog->SetTextValue(oDCmleLog->TextValue() + PrefixOf(lamp) + TimeOfDay() + "  " + TextOf(text) + "\r\n");
  // To the end of the text, as Ctrl+End typed into the edit takes it there.
  oDCmleLog->SetFocus();
  oDCmleLog->SetSelection({0, 0});
  gui::PostKeyStroke(*oDCmleLog, gui::VK_END, gui::kModControl);
  // Lets the posted keystroke be handled before Log returns, so the caret is at the end when the
  // next entry arrives.
  gui::ProcessPendingEvents();
}

void dlgLog::pshClear() {
  // Both views are emptied, the hidden one too, and the focus goes to the visible one.
  oDCmleLog->SetTextValue("");
  oDClivLog->DeleteAll();
  if (oDCchkListView->Checked()) {
    oDClivLog->SetFocus();
  } else {
    oDCmleLog->SetFocus();
  }
}

// The requested show mode is ignored, and the window is always shown normally.
void dlgLog::Show(int) {
  const std::string placement = AppIniFile().GetString(kSection, "LogWindow");
  if (placement.empty()) {
    dlgLog_wd::Show(gui::SW_SHOWNORMAL);
    return;
  }
  const long long screenWidth = GetScreenX(), screenHeight = GetScreenY();
  // On a 1920 x 1080 screen, "1800, 900, 400, 300" keeps 400 x 300 and moves the origin to 1520,
  // 780, so the window stays on the screen. A width of 10 becomes 50.
  const long long width = std::max<long long>(kSmallest, std::min(PartOf(placement, 3), screenWidth));
  const long long height = std::max<long long>(kSmallest, std::min(PartOf(placement, 4), screenHeight));
  const long long x = std::max<long long>(0, std::min(PartOf(placement, 1), screenWidth - width));
  const long long y = std::max<long long>(0, std::min(PartOf(placement, 2), screenHeight - height));
  const gui::Dimension size{static_cast<int>(width), static_cast<int>(height)};
  const gui::Point origin{static_cast<int>(x), static_cast<int>(y)};
  // The size first: a new size keeps the upper-left corner, so the origin
  // (the lower-left corner) is set after it.
  auto place = [&] {
    SetSize(size);
    SetOrigin(origin);
  };
  place();
  dlgLog_wd::Show(gui::SW_SHOWNORMAL);
  // The window's frame is known once it is shown: the outer size and the
  // origin are set again with it.
  if (!IsDestroyed() && (Size() != size || Origin() != origin)) place();
}

void dlgLog::SaveState() {
  // Close and EndDialog both call this, and saved_ lets only the first call write.
  if (saved_ || IsDestroyed()) return;
  saved_ = true;
  IniFile ini = AppIniFile();
  ini.WriteString(kSection, "LogShow", Flag(oDCchkLog));
  ini.WriteString(kSection, "LogOnTop", Flag(oDCchkOnTop));
  ini.WriteString(kSection, "Listview", Flag(oDCchkListView));
  const gui::Point origin = Origin();
  const gui::Dimension size = Size();
  // Written as "x, y, width, height", the form that PartOf reads back in Show.
  ini.WriteString(kSection, "LogWindow",
                  std::to_string(origin.x) + ", " + std::to_string(origin.y) + ", " + std::to_string(size.width) +
                      ", " + std::to_string(size.height));
  if (Object* owner = Owner()) owner->set("LOGSHOW", Value(false));
}

void dlgLog::Close(Event& event) {
  SaveState();
  dlgLog_wd::Close(event);
}

void dlgLog::EndDialog(int result) {
  // A dialog that is not valid ends without saving its state.
  if (!Valid()) return;
  SaveState();
  dlgLog_wd::EndDialog(result);
}

void dlgLog::ButtonClick(Event& event) {
  dlgLog_wd::ButtonClick(event);
  if (event.control == nullptr || IsDestroyed()) return;
  const Symbol name = event.control->NameSym();
  // Only the on-top and view boxes need action here, because the log box is read on each Log call.
  if (name == Symbol("CHKONTOP")) {
    SetTopMost(oDCchkOnTop->Checked());
  } else if (name == Symbol("CHKLISTVIEW")) {
    if (oDCchkListView->Checked()) {
      oDCmleLog->Hide();
      oDClivLog->Show();
    } else {
      oDClivLog->Hide();
      oDCmleLog->Show();
    }
  }
}

}  // namespace tessaral

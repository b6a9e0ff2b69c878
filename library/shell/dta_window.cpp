/*
 * Implements dtaWindow: the runtime class table, centring, tab pages, and the shell's child
 * protocol. TellOwner sends REGISTERCHILD from the constructor, SETCHILD on activation and
 * deactivation, and UNREGISTERCHILD before closing. It calls winShellAbstract directly and any
 * other owner by method name. AddTabPages and AddTabPagesIni fill tab controls and record them
 * with a start page in tabControls_. Show and TabSelect later use that list to select pages.
 */
#include "library/shell/dta_window.h"

#include "library/dialogs/window_functions.h"
#include "library/shell/win_shell_abstract.h"
#include "library/util/ini_file.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

// The shell's side of the child protocol: a typed call to the library's
// shell, else the owner's method of that name where it has one.
void TellOwner(rt::Object* owner, Window& window, Symbol method, bool withWindow) {
  if (owner == nullptr) return;
  // A winShellAbstract owner is called directly without a hasMethod check. Every method other than
  // the two register names is taken as SETCHILD.
  if (auto* shell = dynamic_cast<winShellAbstract*>(owner)) {
    if (method == Symbol("REGISTERCHILD")) {
      shell->RegisterChild(window);
    } else if (method == Symbol("UNREGISTERCHILD")) {
      shell->UnregisterChild(window);
    } else {
      shell->SetChild(withWindow ? &window : nullptr);
    }
    return;
  }
  if (!owner->hasMethod(method)) return;
  if (!withWindow) {
    owner->send(method);
    return;
  }
  // A window still in its constructor has no value to hand over yet.
  const Value self = window.Self();
  // For an owner reached by name, a nil Self means the call is dropped, which is the case for
  // REGISTERCHILD sent from the constructor.
  if (!self.IsNil()) owner->send(method, {self});
}

// The parts of a text between commas, untrimmed; one part for a text
// without comma.
std::vector<std::string> CommaParts(const std::string& text) {
  // "a,,b" gives "a", "", "b", and an empty text gives one empty part.
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(','); at != std::string::npos; at = text.find(',', from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

gui::TabControl& TabControlArg(const Value& v) {
  auto* control = dynamic_cast<gui::TabControl*>(v.AsObject().get());
  if (control == nullptr) throw rt::RuntimeError("AddTabPages erwartet ein Registerfeld"_a);
  return *control;
}

}  // namespace

dtaWindow::dtaWindow(rt::Object* owner, const gui::ResourceId& form, Value extra)
    : dtaAbstract(owner, form, std::move(extra)) {
  TellOwner(Owner(), *this, Symbol("REGISTERCHILD"), true);
}

namespace {

// Tab pages by name: the rows as an array (none: no pages), the first page
// number 1 unless a number is given.
void AddTabPagesByName(dtaWindow& d, const Value& tabControl, rt::ArrayRef rows, int startPage) {
  // A nil or non-array rows value gives no tabs, but the tab control is still registered.
  d.AddTabPages(TabControlArg(tabControl), rows ? *rows : rt::Array{}, startPage);
}
void AddTabPagesIniByName(dtaWindow& d, const Value& tabControl, const std::string& iniFile,
                          const std::string& section) {
  d.AddTabPagesIni(TabControlArg(tabControl), iniFile, section);
}

}  // namespace

rt::ClassInfo& dtaWindow::StaticClass() {
  using D = dtaWindow;
  // ADDTABPAGES by name defaults its start page to 1.
  static rt::ClassInfo info = rt::ClassTable("DTAWINDOW", &dtaAbstract::StaticClass())
                                  .Def<&D::Center>("CENTER")
                                  .Def<&D::SetNonResize>("SETNONRESIZE")
                                  .Def<&AddTabPagesByName>("ADDTABPAGES", 1)
                                  .Def<&AddTabPagesIniByName>("ADDTABPAGESINI");
  return info;
}

// ------------------------------------------------------------ frame

void dtaWindow::Center() {
  const gui::Dimension size = Size();
  int width = 0;
  int height = 0;
  Window* ownerWindow = OwnerWindow();
  if (ownerWindow != nullptr) {
    gui::Dimension area = ownerWindow->CanvasArea();
    // If the canvas is smaller than the window in either dimension, the owner is shown normally
    // and measured again.
    if (area.width < size.width || area.height < size.height) {
      ownerWindow->Show(gui::SW_SHOWNORMAL);
      area = ownerWindow->CanvasArea();
    }
    width = area.width;
    height = area.height;
  } else {
    width = GetScreenX();
    height = GetScreenY();
  }
  // The window moves only when both dimensions are strictly larger. For example, a canvas of
  // 800x600 and a window of 400x300 give the origin (200,150).
  if (width > size.width && height > size.height)
    SetOrigin({static_cast<std::int16_t>((width - size.width) / 2),
               static_cast<std::int16_t>((height - size.height) / 2)});
}

void dtaWindow::SetNonResize(bool fixed) {
  SetSizingBorder(!fixed);
  SetMaximizeBox(fixed);
}

void dtaWindow::SetValid(bool valid) {
  dtaAbstract::SetValid(valid);
  // This greys the shell's Close item too, so the application cannot be closed while this window
  // is invalid.
  if (auto* shell = dynamic_cast<gui::ShellWindow*>(Owner())) shell->SetCloseItemEnabled(valid);
}

void dtaWindow::MenuInit(Event& event) {
  dtaAbstract::MenuInit(event);
  SetCloseItemEnabled(Valid());
}

// ------------------------------------------------------------ tab pages

void dtaWindow::AddTabPages(gui::TabControl& tabControl, const rt::Array& rows, int startPage) {
  bool images = false;
  bool tips = false;
  if (!rows.empty()) {
    const rt::ArrayRef first = rows.front().AsArray();
    const std::size_t n = first ? first->size() : 0;
    // Only the first row decides. If it has three elements, images are read from every row but
    // tips from none, even from rows that have four elements.
    images = n > 2;
    tips = n > 3;
  }
  for (const Value& rowValue : rows) {
    const rt::ArrayRef row = rowValue.AsArray();
    if (!row || row->empty()) continue;
    const Value element3 = row->size() > 2 ? (*row)[2] : Value();
    const Value element4 = row->size() > 3 ? (*row)[3] : Value();
    const Symbol name = (*row)[0].AsSymbol();
    // Each tab is appended without a page and with image 0; a row without a caption gets an empty
    // one.
    tabControl.AppendTab(name, row->size() > 1 ? (*row)[1].AsString() : std::string(), nullptr, 0);
    if (images && !element3.IsNil()) tabControl.SetTabImage(name, static_cast<int>(element3.AsInteger()));
    if (tips && !element4.IsNil()) tabControl.AddTipText(name, element4.AsString());
  }
  tabControls_.emplace_back(WindowRef(&tabControl), startPage);
}

rt::Array dtaWindow::PageRowsFromIni(const std::string& iniFile, const std::string& section) {
  const IniFile ini(iniFile);
  // The ini reads its numbers as unsigned 32 bits; a count written as
  // "-1" must read as -1 and give no pages, not four billion of them.
  const auto count = static_cast<std::int32_t>(ini.GetInt(section, "Laschen"));
  rt::Array rows;
  for (std::int32_t i = 1; i <= count; ++i) {
    std::string line = ini.GetString(section, "Lasche" + std::to_string(i));
    // Tabs are turned into blanks before splitting, so AllTrim removes them with the blanks.
    for (char& c : line)
      if (c == '\t') c = ' ';
    const std::vector<std::string> parts = CommaParts(line);
    auto part = [&](std::size_t n) { return n < parts.size() ? parts[n] : std::string(); };
    // Every ini row has four elements, so AddTabPages reads images and tips for all of them. The
    // image part goes through Val untrimmed.
    rows.push_back(Value(rt::Array{Value(Symbol(platform::runtime::AllTrim(part(0)))),
                                   Value(platform::runtime::AllTrim(part(1))), Value(rt::Val(part(2)).AsInteger()),
                                   Value(platform::runtime::AllTrim(part(3)))}));
  }
  return rows;
}

void dtaWindow::AddTabPagesIni(gui::TabControl& tabControl, const std::string& iniFile, const std::string& section) {
  AddTabPages(tabControl, PageRowsFromIni(iniFile, section));
}

std::vector<std::pair<gui::TabControl*, int>> dtaWindow::TabControls() const {
  std::vector<std::pair<gui::TabControl*, int>> out;
  for (const auto& [ref, start] : tabControls_)
    if (auto* control = dynamic_cast<gui::TabControl*>(ref.Get()); control != nullptr && !control->IsDestroyed())
      out.emplace_back(control, start);
  return out;
}

void dtaWindow::Show(int showState) {
  dtaAbstract::Show(showState);
  for (const auto& [control, start] : TabControls()) {
    // The start page counts from 1 and the index from 0, so start page 1 asks for index 0. An
    // empty name selects nothing.
    const Symbol name = control->GetSymbolFromIndex__(start - 1);
    if (!name.IsEmpty()) control->SelectTab(name);
  }
}

void dtaWindow::TabSelect(Event& event) {
  dtaAbstract::TabSelect(event);
  auto* control = dynamic_cast<gui::TabControl*>(event.control);
  if (control == nullptr) return;
  const std::shared_ptr<Window> page = control->CurrentPage();
  // When the current page is missing or of class WINDOW, selecting the selected tab again makes
  // its page.
  if (!page || page->ClassName() == Symbol("WINDOW")) control->SelectTab(control->SelectedTab());
}

// ------------------------------------------------------------ activation

gui::TabControl* dtaWindow::FormTabControl() {
  const std::optional<Value> value = get("TABCONTROL");
  // A missing TABCONTROL property, or one that is not a tab control, gives null.
  return value ? dynamic_cast<gui::TabControl*>(value->AsObject().get()) : nullptr;
}

void dtaWindow::Activate(Event& event) {
  dtaAbstract::Activate(event);
  if (gui::TabControl* control = FormTabControl()) {
    if (auto* page = dynamic_cast<gui::DATAWINDOW*>(control->CurrentPage().get())) {
      for (gui::DATAWINDOW* form : page->Subforms())
        if (form->CurrentView() == gui::BrowseViewSymbol()) form->Update();
    }
  }
  // The shell hears of the new current child only after the base activation and the sub-form
  // updates.
  TellOwner(Owner(), *this, Symbol("SETCHILD"), true);
}

void dtaWindow::Deactivate(Event& event) {
  dtaAbstract::Deactivate(event);
  TellOwner(Owner(), *this, Symbol("SETCHILD"), false);
}

// ------------------------------------------------------------ closing

bool dtaWindow::QueryClose(Event&) {
  if (!Valid()) return false;
  // Hiding happens only once closing is agreed; an invalid window stays visible.
  Hide();
  return true;
}

void dtaWindow::Close(Event& event) {
  // Unregistering comes before the base Close, which leaves modal mode and closes through the
  // platform.
  TellOwner(Owner(), *this, Symbol("UNREGISTERCHILD"), true);
  dtaAbstract::Close(event);
}

}  // namespace tessaral

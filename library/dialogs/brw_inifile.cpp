/*
 * Binds brwInifile to the runtime class table and implements its layout saving. Column resize and
 * move events mark the layout as changed; BeforeDestroy asks whether to save when both file and
 * section are set; SaveSettings rewrites every SpalteN key so that it follows its column's visual
 * place with the new width. saveSetting_ is the flag they share: the two events or the SAVESETTING
 * property set it, and a save clears it.
 */
#include "library/dialogs/brw_inifile.h"

#include <string>
#include <vector>

#include "library/util/ini_file.h"
#include "library/util/tokens.h"
#include "platform/gui/box.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

// Key(3) gives "Spalte3"; keys count from 1, like the columns.
std::string Key(std::size_t number) { return "Spalte" + std::to_string(number); }

}  // namespace

namespace {

// The column events by name carry no column: an empty event stands in.
void ColumnResizeByName(brwInifile& b) {
  // A value-initialised event, since a call by name passes none.
  gui::ColumnEvent event{};
  b.ColumnResize(event);
}
void ColumnMovedByName(brwInifile& b) {
  gui::ColumnEvent event{};
  b.ColumnMoved(event);
}

}  // namespace

rt::ClassInfo& brwInifile::StaticClass() {
  using B = brwInifile;
  // Registered under the runtime names on top of BRWSTANDARD's entries. INISECTION has only a
  // getter because its setter is protected.
  static rt::ClassInfo info = rt::ClassTable("BRWINIFILE", &brwStandard::StaticClass())
                                  .Prop<&B::SaveSetting, &B::SetSaveSetting>("SAVESETTING")
                                  .Def<&ColumnResizeByName>("COLUMNRESIZE")
                                  .Def<&ColumnMovedByName>("COLUMNMOVED")
                                  .Def<&B::SaveSettings>("SAVESETTINGS")
                                  .Def<&B::Destroy>("DESTROY")
                                  .Prop<&B::IniFile, &B::SetIniFile>("INIFILE")
                                  .Prop<&B::IniSection>("INISECTION");
  return info;
}

void brwInifile::ColumnResize(gui::ColumnEvent& event) {
  // The base handles the event first; the flag is set afterwards.
  brwStandard::ColumnResize(event);
  saveSetting_ = true;
}

void brwInifile::ColumnMoved(gui::ColumnEvent& event) {
  brwStandard::ColumnMoved(event);
  saveSetting_ = true;
}

void brwInifile::SaveSettings(std::string_view iniFile, std::string_view section) {
  const int count = ColumnCount();
  tessaral::IniFile ini(iniFile);
  // Every entry is read before the first is written: an entry moves to the
  // key of its column's place.
  std::vector<std::string> entries(static_cast<std::size_t>(count));
  // Column i's entry is read from key Spalte i (i is its number in add order) and stored at its
  // visual place. For example, column 2 shown first with Width 12 moves Spalte2's entry to
  // Spalte1, with token 3 set to 10.
  for (int i = 1; i <= count; ++i) {
    const colStandard* column = Col(i);
    // A column that is not a colStandard, or one without a visual place, leaves its slot empty.
    // That key is then written as ChangeToken makes it of the empty text, or as plain empty text.
    if (column == nullptr) continue;
    const std::string entry = ini.GetString(section, Key(static_cast<std::size_t>(i)));
    const int place = column->VisualPos();
    if (place < 1) continue;
    // A place beyond the column count grows the vector, and every key up to that place is then
    // written.
    if (static_cast<std::size_t>(place) > entries.size()) entries.resize(static_cast<std::size_t>(place));
    entries[static_cast<std::size_t>(place - 1)] = ChangeToken(entry, 3, std::to_string(column->Width() - 2));
  }
  // Writes every slot, empty ones included, in key order from 1 to n.
  for (std::size_t k = 1; k <= entries.size(); ++k) ini.WriteString(section, Key(k), entries[k - 1]);
  saveSetting_ = false;
}

void brwInifile::BeforeDestroy() {
  // Only a changed layout with both a file and a section asks the question.
  if (saveSetting_ && !iniFile_.empty() && !iniSection_.empty()) {
    gui::TEXTBOX box(nullptr, "Browser in " + rt::Upper(iniFile_),
                     "Browser-Konfiguration in Sektion [" + rt::Upper(iniSection_) + "] sichern?",
                     gui::kBoxYesNo | gui::kBoxIconQuestion);
    if (box.Show() == gui::BoxReply::Yes) SaveSettings(iniFile_, iniSection_);
  }
  // The base's BeforeDestroy is called last, after the question and any save.
  brwStandard::BeforeDestroy();
}

}  // namespace tessaral

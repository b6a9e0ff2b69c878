#pragma once
// brwInifile: a brwStandard that notices when the user resizes or moves a
// column and, when it is destroyed, asks whether to keep the new layout:
// "Browser-Konfiguration in Sektion [<SECTION>] sichern?" (Yes/No). Yes
// writes the widths and the order of the columns into the section of the
// ini file; No writes nothing.
//
// Column entries: one key per column, "Spalte1", "Spalte2" ..., each a
// token list (tokens.h). Saving replaces token 3 of an entry by the
// column's Width minus 2 (the width of its contents in characters) and
// keeps the other tokens as the entry held them; the entry moves with its
// column to the key of the column's place, so that key k holds the entry
// of the column that stands k-th from the left. A key that did not exist
// is written as ChangeToken makes it of the empty text.
//
// A subclass names the section (SetIniSection); the ini file is assigned.
// Without both there is nowhere to keep the layout: the browser then asks
// nothing.

#include <string>
#include <string_view>

#include "library/dialogs/brw_standard.h"

namespace tessaral {

class brwInifile : public brwStandard {
 public:
  using brwStandard::brwStandard;

  static platform::runtime::ClassInfo& StaticClass();  // "BRWINIFILE"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The layout changed since the browser was made or last saved.
  bool SaveSetting() const { return saveSetting_; }
  void SetSaveSetting(bool changed) { saveSetting_ = changed; }

  void ColumnResize(platform::gui::ColumnEvent& event) override;
  void ColumnMoved(platform::gui::ColumnEvent& event) override;

  // Rewrites the column entries of the section in the ini file (see the
  // top of this file); the layout then counts as saved.
  void SaveSettings(std::string_view iniFile, std::string_view section);

  const std::string& IniFile() const { return iniFile_; }
  void SetIniFile(std::string iniFile) { iniFile_ = std::move(iniFile); }
  const std::string& IniSection() const { return iniSection_; }

 protected:
  void SetIniSection(std::string section) { iniSection_ = std::move(section); }
  // The save question, before the browser goes.
  void BeforeDestroy() override;

 private:
  bool saveSetting_ = false;
  std::string iniFile_;
  std::string iniSection_;
};

}  // namespace tessaral

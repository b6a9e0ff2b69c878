/*
 * Tests the parser that turns a text dialog template into a dialog record with its rectangle,
 * styles, caption, font and controls. They also cover the error messages for bad templates, style
 * lookup by name, the conversion of dialog units to pixels, and loading templates by resource id.
 * The parser is called with a template's text and a name, and the name appears in every error it
 * raises.
 */
#include <gtest/gtest.h>

#include "platform/gui/dialog_template.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

// Returns the message of the RuntimeError raised for a template named "T". A template that parses
// returns "no error", which contains neither fragment, so such a case fails the checks below.
// Exceptions of any other type propagate out of the test.
std::string ErrorOf(const std::string& text) {
  try {
    gui::ParseDialogTemplate(text, "T");
  } catch (const rt::RuntimeError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(DialogTemplate, ParsesDialogAndControls) {
  const auto t = gui::ParseDialogTemplate(
      "# comment\n"
      "dialog DLGX_WD\n"
      "rect 26 35 392 131\n"
      "style WS_POPUP|WS_CAPTION WS_SYSMENU 0x4\n"
      "exstyle WS_EX_DLGMODALFRAME\n"
      // UTF-8 as the template files hold it.
      "caption \"Gr\xC3\xB6\xC3\x9F" "e \\\"x\\\"\"  # trailing comment\n"
      "font 9 \"Arial\"\n"
      "control 100 BUTTON \"&Vordergrund\" 0 3 54 11 BS_AUTOCHECKBOX WS_TABSTOP\n"
      "control -1 static \"a#b\" 1 2 3 4 SS_RIGHT NOT WS_VISIBLE WS_EX_CLIENTEDGE\n",
      "DLGX_WD");
  EXPECT_EQ(t.name, "DLGX_WD");
  EXPECT_EQ((std::array{t.x, t.y, t.width, t.height}), (std::array{26, 35, 392, 131}));
  // The style line joins names with "|" or with blanks, and a bare number such as 0x4 is ORed in
  // with them.
  EXPECT_EQ(t.style, gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::DS_3DLOOK);
  EXPECT_EQ(t.exStyle, gui::WS_EX_DLGMODALFRAME);
  EXPECT_EQ(t.caption, "Größe \"x\""_a);
  EXPECT_EQ(t.fontSize, 9);
  EXPECT_EQ(t.fontFace, "Arial");
  ASSERT_EQ(t.controls.size(), 2u);
  const auto& check = t.controls[0];
  EXPECT_EQ(check.id, 100);
  EXPECT_EQ(check.className, "BUTTON");
  EXPECT_EQ(check.text, "&Vordergrund");
  // A control starts with WS_CHILD and WS_VISIBLE even though its line names neither.
  EXPECT_EQ(check.style, gui::WS_CHILD | gui::WS_VISIBLE | gui::BS_AUTOCHECKBOX | gui::WS_TABSTOP);
  const auto& label = t.controls[1];
  EXPECT_EQ(label.id, -1);
  // A "#" inside quotes is text, not the start of a comment.
  EXPECT_EQ(label.text, "a#b");
  // NOT removes WS_VISIBLE from the defaults, and a WS_EX_ name on a control line goes to exStyle
  // rather than style.
  EXPECT_EQ(label.style, gui::WS_CHILD | gui::SS_RIGHT);
  EXPECT_EQ(label.exStyle, gui::WS_EX_CLIENTEDGE);
  // Lines count from 1, and the comment line counts too: the second control sits on the ninth
  // line.
  EXPECT_EQ(label.line, 9);
  EXPECT_EQ(t.Find(-1), &label);
  EXPECT_EQ(t.Find(7), nullptr);
}

TEST(DialogTemplate, DefaultsToTheDialogFont) {
  const auto t = gui::ParseDialogTemplate("dialog A\nrect 0 0 10 10\n", "A");
  // With no font line, the template gets size 8 in "MS Shell Dlg".
  EXPECT_EQ(t.fontSize, 8);
  EXPECT_EQ(t.fontFace, "MS Shell Dlg");
  EXPECT_TRUE(t.controls.empty());
}

TEST(DialogTemplate, MalformedTemplatesNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "Zeile 1: die Vorlage ist leer"},
      {"rect 0 0 1 1\n", "Zeile 1: die Vorlage muss mit \"dialog\" beginnen"},
      {"dialog A\n", "\"rect\" fehlt"},
      {"dialog A\nrect 0 0 1\n", "Zeile 2: falsche Anzahl"},
      {"dialog A\nrect 0 0 -1 1\n", "Zeile 2: negative Gr"},
      {"dialog A\nrect 0 0 x 1\n", "Zeile 2: Zahl erwartet statt \"x\""},
      {"dialog A\nrect 0 0 1 1\nstyle WS_NONSENSE\n", "Zeile 3: unbekannter Stil \"WS_NONSENSE\""},
      {"dialog A\nrect 0 0 1 1\nexstyle WS_VISIBLE\n", "Zeile 3: \"exstyle\" nimmt nur WS_EX_-Stile"},
      {"dialog A\nrect 0 0 1 1\ncaption \"open\n", "Zeile 3: Text ohne schlie"},
      {"dialog A\nrect 0 0 1 1\ncaption \"\\q\"\n", "Zeile 3: unbekanntes Fluchtzeichen"},
      {"dialog A\nrect 0 0 1 1\ncontrol 1 EDIT \"\" 0 0 1\n", "Zeile 3: \"control\" braucht"},
      {"dialog A\nrect 0 0 1 1\ncontrol 1 EDIT x 0 0 1 1\n", "Zeile 3: der Text eines Steuerelements"},
      {"dialog A\nrect 0 0 1 1\nmenu M\n", "Zeile 3: unbekannte Anweisung \"menu\""},
      {"dialog A\nrect 0 0 1 1\ncaption \"\xE2\x82\xAC\xE2\x86\x92\"\n", "Windows-1252"},
      {"dialog A\ndialog B\n", "Zeile 2: \"dialog\" steht doppelt"},
      {"dialog A\nrect 0 0 1 1\nstyle NOT\n", "Zeile 3: Stil nach NOT fehlt"},
      {"dialog A\nrect 0 0 40000 1\n", "Zeile 2: Zahl erwartet"},
  };
  // The messages are matched as fragments, so a fragment cut short before an umlaut, such as
  // "negative Gr", still matches. The last case shows that 40000 is refused as a number, not taken
  // as a size.
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find("Dialogvorlage T"), std::string::npos) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(DialogTemplate, StylesByName) {
  EXPECT_EQ(gui::StyleByName("ws_tabstop"), gui::WS_TABSTOP);
  EXPECT_EQ(gui::StyleByName("BS_LEFTTEXT"), 0x20u);
  EXPECT_EQ(gui::StyleByName("ES_AUTOHSCROLL"), 0x80u);
  EXPECT_EQ(gui::StyleByName("WS_EX_PALETTEWINDOW"), 0x188u);
  EXPECT_EQ(gui::StyleByName("LVS_REPORT"), 1u);
  EXPECT_EQ(gui::StyleByName("TCS_TOOLTIPS"), 0x4000u);
  EXPECT_EQ(gui::StyleByName("WS_UNKNOWN"), std::nullopt);
}

TEST(DialogTemplate, DialogUnitsRoundToTheNearestPixel) {
  const gui::DialogUnits units = gui::DialogBaseUnits("MS Shell Dlg", 8);
  EXPECT_EQ(units.baseX, 6);
  EXPECT_EQ(units.baseY, 13);
  struct Case {
    int units, x, y;
  };
  // x = units * 6 / 4, y = units * 13 / 8, halves away from zero.
  const Case cases[] = {{0, 0, 0}, {1, 2, 2}, {3, 5, 5}, {7, 11, 11}, {12, 18, 20}, {20, 30, 33},
                        {52, 78, 85}, {-1, -2, -2}, {-3, -5, -5}};
  // Worked through: 3 units gives 3*6/4 = 4.5, so 5 across, and 3*13/8 = 4.875, so 5 down. -1
  // gives -1.5 across, which rounds away from zero to -2.
  for (const Case& c : cases) {
    EXPECT_EQ(units.ToPixelsX(c.units), c.x) << c.units;
    EXPECT_EQ(units.ToPixelsY(c.units), c.y) << c.units;
  }
  // The font face is matched without regard to case.
  EXPECT_EQ(gui::DialogBaseUnits("ms sans serif", 8).baseY, 13);
}

TEST(DialogTemplate, LoadsFromTheModuleAskedWithoutCase) {
  const auto lib = gui::LoadDialogTemplate(gui::ResourceId::Library("qvTest_wd"));
  const auto app = gui::LoadDialogTemplate(gui::ResourceId::Program("QVTEST_WD"));
  EXPECT_EQ(lib->caption, "Prüfung der Größe"_a);
  EXPECT_EQ(app->caption, "Programm");
  // Asking again with the name in other case returns the same pointer, so a template is parsed
  // only once.
  EXPECT_EQ(lib, gui::LoadDialogTemplate(gui::ResourceId::Library("QVTEST_WD")));  // parsed once
  // A name that no template has raises a RuntimeError.
  EXPECT_THROW(gui::LoadDialogTemplate(gui::ResourceId::Program("NOSUCH_WD")), rt::RuntimeError);
}

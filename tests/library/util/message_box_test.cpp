/*
 * Checks the library's message-box, beep and prompt helpers against a scripted box presenter that
 * records each box and sound instead of showing it. A table of box functions is run against every
 * reply, comparing the recorded caption, text and style and the value each function returns.
 * Further tests cover the library dialog class, the beep helpers, and the prompt lookups, which a
 * fixture feeds from an in-memory map through a scoped loader. Each presenter or loader is
 * installed by a scoped object for that object's lifetime, so it has to be built before the code
 * under test runs and outlive it.
 */
#include "library/util/message_box.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "platform/runtime/binding.h"
#include "platform/runtime/object.h"
#include "platform/runtime/text.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace tl = tessaral;
using gui::BoxReply;

namespace {

// One box function: how to call it, the box it must show, and its result
// for a reply (nullopt: the function returns nothing).
struct BoxCase {
  // Shown in the failure trace together with the reply.
  const char* name;
  // Runs the box function, with its return, if any, already turned into an int by Void or Result.
  std::function<std::optional<int>()> call;
  std::string caption;
  std::string text;
  unsigned style;
  // Maps the scripted reply to the value the call must return; the two optionals are compared
  // directly, so nullopt only matches a function that returns nothing.
  std::function<std::optional<int>(BoxReply)> result;
};

// For functions wrapped by Void: their call always yields nullopt, so the expectation is nullopt
// for every reply.
std::optional<int> Nothing(BoxReply) { return std::nullopt; }
// Yes gives 1; every other reply, NotShown included, gives 0. TrueForOk works the same way for Ok.
std::optional<int> TrueForYes(BoxReply r) { return r == BoxReply::Yes ? 1 : 0; }
std::optional<int> TrueForOk(BoxReply r) { return r == BoxReply::Ok ? 1 : 0; }
// The Windows button ids the bare system boxes answer with.
std::optional<int> WindowsId(BoxReply r) {
  // at() throws std::out_of_range for a reply missing from the map; all six replies the test uses
  // are listed.
  static const std::map<BoxReply, int> ids = {{BoxReply::Yes, 6},   {BoxReply::Ok, 1}, {BoxReply::Cancel, 2},
                                              {BoxReply::Abort, 3}, {BoxReply::No, 7}, {BoxReply::NotShown, 0}};
  return ids.at(r);
}

// Runs f and drops its result, so functions with and without a return value share one call type.
template <class F>
std::function<std::optional<int>()> Void(F f) {
  return [f] {
    f();
    return std::optional<int>();
  };
}
// Casts whatever f returns to int, so a bool or enum return compares against the ints from the
// result functions.
template <class F>
std::function<std::optional<int>()> Result(F f) {
  return [f] { return std::optional<int>(static_cast<int>(f())); };
}

// The entries also pin the defaults: std::nullopt or no argument gives each function's own
// caption, Sy_Correct with one argument leaves the caption empty, and Sy_Save takes its text
// before its caption.
std::vector<BoxCase> AllBoxFunctions() {
  // Captured by copy into the Sy_YesNo_Am lambda, so that lambda stays usable after this function
  // returns.
  const std::string quit = "Möchten Sie das Programm beenden?"_a;
  return {
      {"Info__", Void([] { tl::Info__("Kein Dateneingabefenster aktiv!"); }), "Information",
       "Kein Dateneingabefenster aktiv!", 64, Nothing},
      {"Sy_Info_Am", Void([] { tl::Sy_Info_Am("Hinweis", "Gespeichert."); }), "Hinweis", "Gespeichert.", 64, Nothing},
      {"Sy_Info_Am()", Void([] { tl::Sy_Info_Am(); }), "Information", "", 64, Nothing},
      {"Sy_Info_Tm", Void([] { tl::Sy_Info_Tm(std::nullopt, "t"); }), "Information", "t", 64, Nothing},
      {"Sy_Msg_Am()", Void([] { tl::Sy_Msg_Am(); }), "Information", "", 0, Nothing},
      {"Sy_Msg_Tm", Void([] { tl::Sy_Msg_Tm("C", "t"); }), "C", "t", 0, Nothing},
      {"ShowMsg", Void([] { tl::ShowMsg(std::nullopt, "t"); }), "Information", "t", 0, Nothing},
      {"Sy_Alert_Am", Void([] { tl::Sy_Alert_Am(); }), "Warnung!", "", 48, Nothing},
      {"Sy_Alert_Tm", Void([] { tl::Sy_Alert_Tm("Achtung", "t"); }), "Achtung", "t", 48, Nothing},
      {"Sy_Error_Am", Void([] { tl::Sy_Error_Am(std::nullopt, "t"); }), "Fehlermeldung!", "t", 16, Nothing},
      {"Sy_Error_Tm", Void([] { tl::Sy_Error_Tm("E", "t"); }), "E", "t", 16, Nothing},
      {"ShowError", Void([] { tl::ShowError(); }), "Fehlermeldung!", "", 16, Nothing},
      {"Sy_YesNo_Am", Result([quit] { return tl::Sy_YesNo_Am("Programmende:", quit); }), "Programmende:", quit, 36,
       TrueForYes},
      {"Sy_YesNo_Am()", Result([] { return tl::Sy_YesNo_Am(); }), "Frage:", "", 36, TrueForYes},
      {"Sy_YesNo_Tm", Result([] { return tl::Sy_YesNo_Tm(std::nullopt, "q"); }), "Frage:", "q", 36, TrueForYes},
      {"Sy_YesNo", Result([] { return tl::Sy_YesNo("F", "q"); }), "F", "q", 36, TrueForYes},
      {"Sy_Correct", Result([] { return tl::Sy_Correct("Wert korrigieren?"); }), "", "Wert korrigieren?", 17,
       TrueForOk},
      {"Sy_Correct caption", Result([] { return tl::Sy_Correct("t", "Korrektur"); }), "Korrektur", "t", 17, TrueForOk},
      {"Sy_Save", Result([] { return tl::Sy_Save("Speichern?", "S"); }), "S", "Speichern?", 17, TrueForOk},
      {"Msg_E", Result([] { return tl::Msg_E("JPEG-Bibliothek fehlt"); }), "Error", "JPEG-Bibliothek fehlt", 0x2010,
       WindowsId},
      {"Msg_I", Result([] { return tl::Msg_I("x"); }), "PDF Test", "x", 0x2000, WindowsId},
  };
}

// Every case runs once per reply, each time with a fresh presenter, so Boxes() holds only the box
// from that single call.
TEST(MessageBoxTest, EveryBoxFunctionShowsItsBoxAndReadsTheReply) {
  const BoxReply replies[] = {BoxReply::Yes, BoxReply::Ok, BoxReply::Cancel,
                              BoxReply::Abort, BoxReply::No, BoxReply::NotShown};
  for (const BoxCase& c : AllBoxFunctions()) {
    for (BoxReply reply : replies) {
      // Names the function and the numeric reply code, so a failure shows which pair broke.
      SCOPED_TRACE(std::string(c.name) + " reply " + std::to_string(gui::ReplyCode(reply)));
      gui::ScriptedBoxPresenter boxes{reply};
      // Declared after boxes, so it is destroyed first and uninstalls the presenter before the
      // presenter goes away.
      gui::ScopedBoxPresenter use(boxes);
      const std::optional<int> result = c.call();
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      const auto& shown = boxes.Boxes()[0];
      EXPECT_EQ(shown.caption, c.caption);
      EXPECT_EQ(shown.text, c.text);
      EXPECT_EQ(shown.style, c.style);
      // None of these functions marks its box as owned or beeping, and none plays a separate
      // sound.
      EXPECT_FALSE(shown.owned);
      EXPECT_FALSE(shown.beep);
      EXPECT_EQ(result, c.result(reply));
      EXPECT_TRUE(boxes.Sounds().empty());
    }
  }
}

TEST(MessageBoxTest, LibraryBoxPlaysTheSoundBeforeItOpensAndAnswersReplyCodes) {
  // One scripted reply is used up per box shown, in the order listed.
  gui::ScriptedBoxPresenter boxes{BoxReply::Cancel, BoxReply::Abort, BoxReply::No};
  gui::ScopedBoxPresenter use(boxes);
  tl::dlgTextbox box(nullptr, "C", "T", gui::kBoxYesNoCancel);
  // The beep appears as a flag on the recorded box itself, not as an entry in Sounds.
  box.SetBeep(true);
  EXPECT_EQ(gui::ReplyCode(box.Show()), 1);
  EXPECT_EQ(gui::ReplyCode(box.Show()), 0);
  EXPECT_EQ(gui::ReplyCode(box.Show()), 3);
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_TRUE(boxes.Boxes()[0].beep);
  // The style is recorded exactly as it was passed to the constructor; here kBoxYesNoCancel gives
  // 3.
  EXPECT_EQ(boxes.Boxes()[0].style, 3u);
}

TEST(MessageBoxTest, BeepsPlayTheirSoundsAndReportWhetherItStarted) {
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter use(boxes);
  EXPECT_TRUE(tl::Beep__());
  EXPECT_TRUE(tl::ErrorBeep__());
  // From here on, sounds report that they failed to start, and Beep__ passes that report on as
  // false.
  boxes.SoundResult(false);
  EXPECT_FALSE(tl::Beep__());
  // All three requests are recorded, the failed one too; both Beep__ calls record the same value,
  // and ErrorBeep__ records a different one.
  EXPECT_EQ(boxes.Sounds(), (std::vector<unsigned>{0xFFFFFFFFu, 16u, 0xFFFFFFFFu}));
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A window that records its status-line messages.
class StatusWindow : public rt::Object {
 public:
  // Appends each call in order, so a test can check both the count and the content.
  void STATUSMESSAGE(const std::string& text, std::int64_t kind) { messages.emplace_back(text, kind); }
  static rt::ClassInfo& StaticClass() {
    // Registers STATUSMESSAGE under that name in the runtime class table, with Object's table as
    // the base; Class() returns this table for every instance.
    static rt::ClassInfo info = rt::ClassTable("STATUSWINDOW", &rt::Object::StaticClass())
                                    .Def<rt::AnswersNil<&StatusWindow::STATUSMESSAGE>>("STATUSMESSAGE");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  // Pairs of message text and kind, oldest first.
  std::vector<std::pair<std::string, std::int64_t>> messages;
};

class PromptTest : public testing::Test {
 protected:
  PromptTest()
      : loader_([this](std::string_view id) {
          auto it = entries.find(std::string(id));
          return it == entries.end() ? std::string() : it->second;
        }),
        use_(boxes) {}

  // Each entry is a kind letter, a caption and a text, separated by commas; the tests expect the
  // padding around these parts to be trimmed.
  std::map<std::string, std::string> entries = {
      {"P_INFO", "I,Hinweis  ,Der Druck ist fertig.   "},
      {"P_WARN", "W,Achtung,Platte fast voll"},
      {"P_ERR", "E,Fehler,Datei fehlt"},
      {"P_STAT", "S,egal,Bereit  "},
      {"P_LOWER", "i,Hinweis,klein"},
      {"P_OTHER", "X,Hinweis,anders"},
      {"P_BLANK", "   "},
      {"P_BARE", "Snur Text  "},
  };
  tl::ScopedPromptLoader loader_;
  gui::ScriptedBoxPresenter boxes;
  // Members are initialised in declaration order, so this has to come after boxes; in the reverse
  // order it would bind to a presenter not yet constructed.
  gui::ScopedBoxPresenter use_;
  // Held by shared_ptr so rt::Value can wrap it.
  std::shared_ptr<StatusWindow> window = std::make_shared<StatusWindow>();
};

TEST_F(PromptTest, StatusLineShowsBoxesByKindAndFallsBackToTheId) {
  struct Case {
    const char* id;
    std::string status;  // empty: nothing on the status line
    std::string caption;
    std::string text;
    unsigned style;  // with caption: the box shown
  };
  // I, W and E show a box with styles 64, 48 and 16; S writes its text to the status line;
  // lower-case i and X do nothing. A blank entry or a missing id puts the id itself on the status
  // line, and "Snur Text  ", which has no commas, is read as kind S with the text "nur Text".
  const Case cases[] = {
      {"P_INFO", "", "Hinweis", "Der Druck ist fertig.", 64},
      {"P_WARN", "", "Achtung", "Platte fast voll", 48},
      {"P_ERR", "", "Fehler", "Datei fehlt", 16},
      {"P_STAT", "Bereit", "", "", 0},
      {"P_LOWER", "", "", "", 0},
      {"P_OTHER", "", "", "", 0},
      {"P_BLANK", "P_BLANK", "", "", 0},
      {"P_NONE", "P_NONE", "", "", 0},
      {"P_BARE", "nur Text", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The presenter and the window belong to the fixture, so both records are cleared before each
    // case.
    boxes.Clear();
    window->messages.clear();
    tl::Sy_StatLin(rt::Value(window), c.id);
    if (c.status.empty()) {
      EXPECT_TRUE(window->messages.empty());
    } else {
      ASSERT_EQ(window->messages.size(), 1u);
      EXPECT_EQ(window->messages[0].first, c.status);
      // Every status message in these cases carries the kind 1.
      EXPECT_EQ(window->messages[0].second, 1);
    }
    if (c.caption.empty()) {
      EXPECT_TRUE(boxes.Boxes().empty());
    } else {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].caption, c.caption);
      EXPECT_EQ(boxes.Boxes()[0].text, c.text);
      EXPECT_EQ(boxes.Boxes()[0].style, c.style);
      EXPECT_FALSE(boxes.Boxes()[0].owned);
    }
  }
  // A window that is no object, or has no status line, is left alone.
  tl::Sy_StatLin(rt::Value(), "P_STAT");
}

TEST_F(PromptTest, TitleLineIsTheTextBehindTheSecondComma) {
  // The text after the second comma, trimmed; an unknown id comes back unchanged, and no box is
  // shown.
  EXPECT_EQ(tl::Sy_TitLin("P_INFO"), "Der Druck ist fertig.");
  EXPECT_EQ(tl::Sy_TitLin("P_NONE"), "P_NONE");
  EXPECT_TRUE(boxes.Boxes().empty());
}

// No ScopedPromptLoader is installed here, so every id passes through as its own text.
TEST(PromptDefaultTest, WithoutAPromptFileTheIdItselfIsTheText) {
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter use(boxes);
  auto window = std::make_shared<StatusWindow>();
  tl::Sy_StatLin(rt::Value(window), "Bitte warten");
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_EQ(window->messages[0].first, "Bitte warten");
  EXPECT_EQ(tl::Sy_TitLin("Titel"), "Titel");
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace

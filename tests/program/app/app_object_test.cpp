// The application object: settings and App.ini, the process settings, the
// error report, help, the terms of use, the option lists and the names
// library code reads.

#include <gtest/gtest.h>

#include "library/dialogs/directory_dialog.h"
#include "library/util/ini_file.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_start.h"
#include "program/app/dialog_help.h"
#include "program/app/option_lists.h"
#include "program/app/pictures.h"
#include "program/app/product_settings.h"
#include "program/app/terms_dialog.h"
#include "tests/program/app/app_fixture.h"

namespace {

using namespace qvtest_app;
namespace q = quorvell;

using ObjectTest = AppTest;

// Reads a single key from App.ini on disk with a fresh IniFile, so the tests see what was written
// and not values the application holds in memory. The path is joined with a backslash, like the
// folders the application writes.
std::string Ini(const std::string& folder, const char* section, const char* key) {
  return tessaral::IniFile(folder + "\\App.ini").GetString(section, key);
}

TEST_F(ObjectTest, FirstStartCreatesAppIniAndWritesTheCurrentFolderBack) {
  ASSERT_FALSE(std::filesystem::exists(NativePath("App.ini")));
  // Before SETGLOBALS the properties keep their defaults: an empty name and saveDa off.
  EXPECT_EQ(app->proName, "");  // nothing before SETGLOBALS
  EXPECT_FALSE(app->saveDa);
  app->SETGLOBALS();
  ASSERT_TRUE(std::filesystem::exists(NativePath("App.ini")));

  // The folder in the letter case of the file system, with "\".
  const std::string folder = Folder() + "\\";
  EXPECT_EQ(app->pathSys, folder);
  EXPECT_EQ(app->pathDbf, folder);
  EXPECT_EQ(app->pathRep, folder);
  EXPECT_EQ(Ini(Folder(), "System", "PathSys"), folder);
  EXPECT_EQ(Ini(Folder(), "System", "PathDbf"), folder);
  EXPECT_EQ(Ini(Folder(), "System", "PathRep"), folder);
  // Date and time come from the fixture's clock, written as DD.MM.YYYY and HH:MM:SS.
  EXPECT_EQ(Ini(Folder(), "App", "StartDatum"), "05.03.2024");
  EXPECT_EQ(Ini(Folder(), "App", "StartZeit"), "09:07:03");

  // The next start reads them back upper-cased.
  clock_.Set({rt::Date::FromYmd(2024, 3, 6), 18, 0, 59, 0});
  auto next = std::make_shared<q::MYAPP>();
  next->SETGLOBALS();
  EXPECT_EQ(next->pathSys, rt::Upper(folder));
  // The folder keys are present, so they are left as they are. The start date and time, in
  // contrast, are rewritten on every start.
  EXPECT_EQ(Ini(Folder(), "System", "PathSys"), folder);  // not written again
  EXPECT_EQ(Ini(Folder(), "App", "StartDatum"), "06.03.2024");
  EXPECT_EQ(Ini(Folder(), "App", "StartZeit"), "18:00:59");
}

TEST_F(ObjectTest, FolderKeysComeBackUpperCasedWithABackslash) {
  // PathSys lacks a trailing backslash, PathDbf is empty and PathRep already has one.
  WriteFile("App.ini", "[System]\r\nPathSys=c:\\daten\r\nPathDbf=\r\nPathRep=Z:\\Rep\\\r\n");
  app->SETGLOBALS();
  // "c:\daten" becomes "C:\DATEN\": it is upper-cased and gains a backslash. "Z:\Rep\" becomes
  // "Z:\REP\" without a second backslash.
  EXPECT_EQ(app->pathSys, "C:\\DATEN\\");
  EXPECT_EQ(app->pathDbf, Folder() + "\\");  // empty: the current folder
  EXPECT_EQ(app->pathRep, "Z:\\REP\\");
  // A value the user wrote stays as written, while an empty key is filled with the current folder
  // and written back.
  EXPECT_EQ(Ini(Folder(), "System", "PathSys"), "c:\\daten");  // as the user wrote it
  EXPECT_EQ(Ini(Folder(), "System", "PathDbf"), Folder() + "\\");
}

TEST_F(ObjectTest, SetGlobalsSetsPropertiesAndProcessSettings) {
  // The settings are preset to values SETGLOBALS does not use, so each expectation below shows
  // that it overwrote them.
  rt::ProcessSettings().decimalSeparator = '.';
  rt::ProcessSettings().epoch = 1900;
  rt::ProcessSettings().exclusive = true;
  rt::ProcessSettings().ansi = true;
  rt::ProcessSettings().dateFormat = "MM/DD/YY";
  app->error = true;
  app->errorString = "alt";
  app->file = "A.DBF";
  app->gBetrag = 12.5;
  app->SETGLOBALS();

  // SETGLOBALS also clears the error state, the current file and gBetrag.
  EXPECT_FALSE(app->error);
  EXPECT_EQ(app->errorString, "");
  EXPECT_EQ(app->proName, "Quorvell");
  EXPECT_EQ(app->proVersion, "2.2.8");
  EXPECT_EQ(app->caption, "Quorvell");
  EXPECT_EQ(app->iniFileName, "App.ini");
  EXPECT_NE(std::dynamic_pointer_cast<q::ICOAPP>(app->icoApp.AsObject()), nullptr);
  ASSERT_NE(app->oIni, nullptr);
  EXPECT_EQ(app->file, "");
  EXPECT_EQ(app->appDbf, "FGGEN.QVD");
  EXPECT_TRUE(app->saveDa);
  // fDatum is the clock's date.
  EXPECT_EQ(app->fDatum, rt::Date::FromYmd(2024, 3, 5));
  EXPECT_EQ(app->gBetrag, 0.0);

  const rt::Settings& s = rt::ProcessSettings();
  EXPECT_FALSE(s.ansi);
  EXPECT_TRUE(s.deletedHidden);
  EXPECT_FALSE(s.exclusive);
  EXPECT_EQ(s.defaultDriver, "DBFNTX");
  EXPECT_EQ(s.collation, rt::Collation::ClassicBytes);
  EXPECT_FALSE(s.windowsFormats);
  EXPECT_EQ(s.epoch, 1950);
  EXPECT_EQ(s.dateFormat, "DD.MM.YYYY");
  EXPECT_EQ(s.decimalSeparator, ',');
  EXPECT_EQ(s.thousandsSeparator, '.');
  // With epoch 1950, two-digit years 00 to 49 fall in the 2000s and 50 to 99 in the 1900s: "49"
  // gives 2049 and "50" gives 1950.
  EXPECT_EQ(rt::CToD("01.02.49"), rt::Date::FromYmd(2049, 2, 1));
  EXPECT_EQ(rt::CToD("01.02.50"), rt::Date::FromYmd(1950, 2, 1));
}

TEST_F(ObjectTest, LibraryReadsTheApplicationByName) {
  app->SETGLOBALS();
  // Library code reaches the application only through the object registered as "my app" and by the
  // names of its properties and methods.
  std::shared_ptr<rt::Object> object = rt::GetMyAppObject();
  EXPECT_TRUE(object->IsInstanceOf("APP"));
  EXPECT_TRUE(object->IsInstanceOf("MYAPP"));
  for (const char* name : {"PRONAME", "PROVERSION", "CAPTION", "INIFILENAME", "PATHSYS", "PATHDBF", "PATHREP",
                           "PATH", "FILE", "TEMPFILE", "TEMPPATH", "APPDBF", "SAVEDA", "FDATUM", "TZINSEN",
                           "GBETRAG", "UBETRAG", "ICOAPP", "OINI", "OINIDATA", "DLGLOG", "LOGSHOW", "LOGTOP",
                           "LISTVIEW", "ERROR", "ERRORSTRING", "_LERROR", "_CERROR", "KEY"})
    EXPECT_TRUE(object->get(name).has_value()) << name;
  // These names must be undefined: get answers no value at all, not nil.
  for (const char* absent : {"BRUSHWINDOWSXP", "DRIVER", "USERACCESS", "USERRIGHTS", "LOGINNAME", "USERNAME",
                             "USERLANG"})
    EXPECT_FALSE(object->get(absent).has_value()) << absent;
  for (const char* method : {"START", "LOG", "SETGLOBALS", "CHECKFORNETWORK", "INITIALIZE", "AXITGLOBALS", "HILFE",
                             "ASKLOGIN", "ASKAGSB", "FILLZINSMETH", "FILLVERREART", "FILLBUCHGART", "FILLZINSART",
                             "ERRORMSG", "FILLAUSGABE", "LOGOUT", "EXEC", "QUIT"})
    EXPECT_TRUE(object->hasMethod(method)) << method;

  // AppText reads a text property by name and gives the same string the member holds.
  EXPECT_EQ(rt::AppText("PATHSYS"), app->pathSys);
  EXPECT_EQ(rt::AppText("KEY"), "") << "empty unless set";
  EXPECT_EQ(object->get("OINI")->AsObject(), app->oIni);
  // OINIDATA is defined but nil after SETGLOBALS.
  EXPECT_TRUE(object->get("OINIDATA")->IsNil());
  // The calculation clears the error flag by writing the property itself.
  app->error = true;
  // Writing _LERROR is read back through ERROR, so both names reach the same flag.
  EXPECT_TRUE(object->set("_LERROR", rt::Value(false)));
  EXPECT_FALSE(object->get("ERROR")->AsLogical());
  // Setting a property by name writes through to the member.
  EXPECT_TRUE(object->set("SAVEDA", rt::Value(false)));
  EXPECT_FALSE(app->saveDa);
  EXPECT_TRUE(object->send("ASKLOGIN").AsLogical());
}

TEST_F(ObjectTest, ErrorReportShowsTheTextAndBreaksOut) {
  app->SETGLOBALS();
  // ERRORMSG records the text, shows it and then throws rt::Break, so code after the call does not
  // run.
  EXPECT_THROW(app->send("ERRORMSG", {rt::Value("Fehler 1010: Ungültiges Datum: 31.02.2024"_a)}), rt::Break);
  EXPECT_TRUE(app->error);
  EXPECT_EQ(app->errorString, "Fehler 1010: Ungültiges Datum: 31.02.2024"_a);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // The caption is the program name that SETGLOBALS set, followed by ": Fehlermeldung".
  EXPECT_EQ(boxes.Boxes()[0].caption, "Quorvell: Fehlermeldung");
  EXPECT_EQ(boxes.Boxes()[0].text, "Fehler 1010: Ungültiges Datum: 31.02.2024"_a);
  // OK only, no icon, task-modal, no owner.
  EXPECT_EQ(boxes.Boxes()[0].style, gui::kBoxOk | gui::kBoxTaskModal);
  EXPECT_FALSE(boxes.Boxes()[0].owned);

  // A number is no text: the box and the text are empty.
  app->error = false;
  // A value that is not text still sets the flag and breaks out, but the recorded text and the box
  // text are empty.
  EXPECT_THROW(app->send("ERRORMSG", {rt::Value(42)}), rt::Break);
  EXPECT_TRUE(app->error);
  EXPECT_EQ(app->errorString, "");
  EXPECT_EQ(boxes.Boxes()[1].text, "");
}

TEST_F(ObjectTest, HelpWithoutHelpFilePointsToTheManual) {
  app->SETGLOBALS();
  // The first field of the settings is the link that appears in the hint's text.
  q::ScopedProductSettings product({"https://reader.example/pdf", "Autor", "Kontakt", 2004});
  // With no help file in the system folder, HILFE answers false and only shows the hint.
  EXPECT_FALSE(app->HILFE());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Information");
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Die Programmbeschreibung entnehmen Sie bitte\r\n"
            "der Datei HANDBUCH.PDF.\r\n"
            "Dieses Dokument liegt dem Softwarepaket im\r\n"
            "PDF-Format bei, welches Sie mit kostenlosen\r\n"
            "PDF-Programmen (z. B. von Adobe im Internet\r\n"
            "downzuloaden unter https://reader.example/pdf)\r\n"
            "öffnen können."_a);
  EXPECT_TRUE(launcher.opened.empty());  // the manual is not opened

  // With the help file in the system folder it is opened.
  WriteFile("QV-Welkarn.hlp", "help");
  boxes.Clear();
  EXPECT_TRUE(rt::GetMyAppObject()->send("HILFE").AsLogical());
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].verb, "open");
  // The launcher gets the path built from pathSys and the help file's name.
  EXPECT_EQ(launcher.opened[0].target, app->pathSys + "QV-Welkarn.hlp");
  EXPECT_TRUE(boxes.Boxes().empty());

  // No program for the file type: the desktop's message, still true.
  launcher.shellResult = os::kShellNoAssociation;
  EXPECT_TRUE(app->HILFE());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Es ist kein Programm mit diesem Dateityp verbunden: *.hlp\r\nDie Datei liegt hier: " +
                NativePath("QV-Welkarn.hlp"));
}

TEST_F(ObjectTest, DialogHelpSendsHilfe) {
  app->SETGLOBALS();
  rt::ClassInfo dialogClass("TESTOPENDIALOG", &rt::Object::StaticClass());
  // Adds a method named "HELP" to the class. The method answers its receiver and shows the help.
  q::AddDialogHelp(dialogClass, "HELP");
  // The smallest object whose class is the table given, so that send finds the added method.
  struct Dialog : rt::Object {
    explicit Dialog(rt::ClassInfo& c) : info(c) {}
    rt::ClassInfo& Class() const override { return info; }
    rt::ClassInfo& info;
  };
  auto dialog = std::make_shared<Dialog>(dialogClass);
  const rt::Value answer = dialog->send("HELP");
  EXPECT_EQ(answer.AsObject(), dialog);
  ASSERT_EQ(boxes.Boxes().size(), 1u);  // the help hint
  EXPECT_EQ(boxes.Boxes()[0].caption, "Information");

  // The library's folder chooser gets its help button's method.
  auto chooser = std::make_shared<tessaral::DirectoryDialog>(nullptr);
  // Clicking the library dialog's help button shows a second box, because that dialog's class also
  // has the help method.
  chooser->oCCpshHelp->Click();
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  chooser->Destroy();
}

TEST_F(ObjectTest, TermsAcceptedOnceAreNotAskedAgain) {
  app->SETGLOBALS();
  // Not accepted yet: the dialog runs; accepting answers true and records it.
  modal.part = [](gui::DialogWindow& dialog) {
    auto& terms = dynamic_cast<q::DLGAGSB&>(dialog);
    EXPECT_TRUE(terms.IsModal());
    terms.oDCCHECKBOXAGSB->SetChecked(true);
    terms.PSHWEITER();
  };
  EXPECT_TRUE(app->ASKAGSB(nullptr));
  EXPECT_EQ(modal.runs, 1);
  // Accepting writes Agsb=1.
  EXPECT_EQ(Ini(Folder(), "System", "Agsb"), "1");

  // Recorded: no dialog.
  EXPECT_TRUE(app->ASKAGSB(nullptr));
  EXPECT_EQ(modal.runs, 1);

  // Any true text counts; a false one asks again, and a refusal answers
  // false and writes nothing.
  app->oIni->WPPS("System", "Agsb", "ja");
  EXPECT_TRUE(app->ASKAGSB(nullptr));
  app->oIni->WPPS("System", "Agsb", "0");
  // The Yes answers the question that the refusal raises, confirming the abort.
  boxes.Answer(gui::BoxReply::Yes);
  modal.part = [](gui::DialogWindow& dialog) { dynamic_cast<q::DLGAGSB&>(dialog).PSHABBRUCH(); };
  EXPECT_FALSE(app->ASKAGSB(nullptr));
  EXPECT_EQ(modal.runs, 2);
  // The refusal leaves the earlier "0" untouched.
  EXPECT_EQ(Ini(Folder(), "System", "Agsb"), "0");
}

TEST_F(ObjectTest, NetworkCheckLooksForSyUser) {
  app->SETGLOBALS();
  // False until SY_USER.DBF exists in the folder, and true once it does.
  EXPECT_FALSE(app->CHECKFORNETWORK());
  WriteFile("SY_USER.DBF", "");
  EXPECT_TRUE(app->CHECKFORNETWORK());
}

TEST_F(ObjectTest, LogForwardsOnlyWhileTheLogIsShown) {
  struct Log : rt::Object {
    static rt::ClassInfo& StaticClass() {
      // LOG on this class records its first argument as text.
      static rt::ClassInfo info = rt::ClassInfo("TESTLOG", &rt::Object::StaticClass())
                                      .Def<Log>("LOG", [](Log& l, rt::Args a) {
                                        l.lines.push_back(rt::Arg(a, 0).AsString());
                                        return rt::Value();
                                      });
      return info;
    }
    rt::ClassInfo& Class() const override { return StaticClass(); }
    std::vector<std::string> lines;
  };
  auto log = std::make_shared<Log>();
  app->dlgLog = rt::Value(log);
  // While logShow is false, LOG is not passed to dlgLog, so only "zwei" arrives.
  app->send("LOG", {rt::Value("eins"), rt::Value(3)});
  app->logShow = true;
  app->send("LOG", {rt::Value("zwei"), rt::Value(3)});
  EXPECT_EQ(log->lines, std::vector<std::string>{"zwei"});
}

TEST(OptionLists, RowsTextsAndCodes) {
  struct Case {
    platform::runtime::ArrayRef (*list)();
    const char* name;
    std::vector<std::pair<std::string, rt::Value>> rows;
  };
  // Each row is a two-element array of a text and a code. FILLZINSMETH and FILLAUSGABE use numbers
  // as codes, FILLZINSART uses strings ("" for KEINE), and the types are compared too.
  const Case cases[] = {
      {q::FILLZINSMETH,
       "FILLZINSMETH",
       {{"KEINE", 0}, {"30/360", 1}, {"Echt/360", 2}, {"Echt/365", 3}, {"Echt/Echt", 4}}},
      {q::FILLVERREART, "FILLVERREART", {{"KEINE", 0}, {"§ 367 BGB"_a, 1}, {"§ 497 BGB"_a, 2}}},
      {q::FILLZINSART, "FILLZINSART", {{"KEINE", ""}, {"über Basiszinssatz"_a, "BASIS"}, {"Festzins", "FEST"}}},
      {q::FILLAUSGABE, "FILLAUSGABE", {{"HTML-Ausgabe", 1}, {"PDF-Ausgabe", 2}, {"RTF-Ausgabe", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = c.list();
    ASSERT_EQ(list->size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const auto row = (*list)[i].AsArray();
      ASSERT_EQ(row->size(), 2u);
      EXPECT_EQ((*row)[0].AsString(), c.rows[i].first);
      EXPECT_EQ(rt::ValType((*row)[1]), rt::ValType(c.rows[i].second));
      // Compared as text, so that a number code and a string code go through the same comparison
      // once their types have matched.
      EXPECT_TRUE(rt::AsText((*row)[1]) == rt::AsText(c.rows[i].second)) << i;
    }
  }

  const auto types = q::FILLBUCHGART();
  // FILLBUCHGART has too many rows to list, so its size is checked along with the first, a middle
  // and the last rows.
  ASSERT_EQ(types->size(), 26u);
  auto row = [&](std::size_t i) { return (*types)[i].AsArray(); };
  EXPECT_EQ((*row(0))[1].AsString(), "");
  EXPECT_EQ((*row(14))[0].AsString(), "Pfändungs- und Überweisungsbeschluss"_a);
  EXPECT_EQ((*row(14))[1].AsString(), "PFUEB");
  EXPECT_EQ((*row(23))[0].AsString(), "Zwangsvollstreckungsauftrag");
  EXPECT_EQ((*row(24))[0].AsString(), "Zahlung Drittschuldner");
  EXPECT_EQ((*row(25))[1].AsString(), "ZS");
}

TEST(OptionLists, EveryCallMakesANewArray) {
  auto app = std::make_shared<q::MYAPP>();
  const rt::Value first = app->send("FILLZINSMETH");
  const rt::Value second = app->send("FILLZINSMETH");
  EXPECT_NE(first.AsArray(), second.AsArray());
  (*first.AsArray()->at(1).AsArray())[0] = rt::Value("geändert"_a);
  first.AsArray()->pop_back();
  const auto third = app->send("FILLZINSMETH").AsArray();
  EXPECT_EQ(third->size(), 5u);
  EXPECT_EQ((*third->at(1).AsArray())[0].AsString(), "30/360");
}

TEST(StartTimes, SecondsSinceMidnight) {
  EXPECT_EQ(q::TTOS("00:00:00"), 0);
  // 9 * 3600 + 7 * 60 + 3 gives 32823 seconds.
  EXPECT_EQ(q::TTOS("09:07:03"), 9 * 3600 + 7 * 60 + 3);
  EXPECT_EQ(q::TTOS("23:59:59"), 86399);
  // A bare hour counts as whole hours: "12" gives 43200. An empty text gives 0.
  EXPECT_EQ(q::TTOS("12"), 12 * 3600);
  EXPECT_EQ(q::TTOS(""), 0);
}

}  // namespace

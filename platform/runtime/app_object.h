#pragma once
// The application object as library code reaches it: through
// GetMyAppObject, by property and method name. The program installs its own
// object at start-up; until then (and in tests) a MinimalAppObject serves.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/object.h"

namespace platform::runtime {

// The running application object; never null (a MinimalAppObject is created
// on first use when none was installed).
std::shared_ptr<Object> GetMyAppObject();
void SetMyAppObject(std::shared_ptr<Object> app);

// The platform's application class table ("APP"); the program's class
// derives from it.
ClassInfo& AppClassInfo();

// Typed access to the application object for library code.
// Sends ERRORMSG with the text. The program's object breaks out to the
// nearest recovery point and never returns; an object that does return
// lets the caller go on, as the callers' own failure paths expect.
void AppErrorMsg(const std::string& text);
// Sends LOG with a text and a level (1 failure, 2 warning, 3 success).
void AppLog(const std::string& text, int level = 3);
// A property by name; nullopt when the object has no such property.
std::optional<Value> AppGet(Symbol property);
// A text property; the empty text when absent or not a text.
std::string AppText(Symbol property);

// Shows a message in a box: caption and text. The GUI layer installs the
// real task-modal box; tests install a recorder.
using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;

// A stand-in for the program's application object, with every name library
// code reads or sends. Its class is MYAPP, derived from APP.
class MinimalAppObject : public Object {
 public:
  static ClassInfo& StaticClass();
  ClassInfo& Class() const override { return StaticClass(); }

  // Sets the error flag and text, shows "<PRONAME>: Fehlermeldung" with the
  // text through the message sink, then throws Break.
  [[noreturn]] void ERRORMSG(const Value& text);
  // While LOGSHOW is on, passes the text and level to DLGLOG's LOG.
  void LOG(const Value& text, const Value& level);

  MessageSink messageSink;  // null: the message goes to stderr

  std::string proName = "Quorvell";
  std::string caption = "Quorvell";
  std::string iniFileName = "App.ini";
  std::string pathSys, pathDbf, pathRep;  // upper case, ending in "\"
  std::string path, file;                 // the open claim file
  std::string tempFile, tempPath;
  Value icoApp;
  Value dlgLog;
  bool logShow = false;
  bool logTop = false;
  bool listView = false;
  bool error = false;
  std::string errorString;
  Date fDatum;
  // KEY: a text that library code reads by name; empty unless set.
  std::string key;
  // Results of the last calculation run that reached its end.
  double gBetrag = 0.0, tZinsen = 0.0, uBetrag = 0.0;
  bool calcComplete = false;
};

}  // namespace platform::runtime

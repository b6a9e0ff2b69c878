/*
 * Keeps one process-wide application object in a function-local shared_ptr and lets library code
 * reach it by name: AppErrorMsg and AppLog send ERRORMSG and LOG, while AppGet and AppText read
 * properties. GetMyAppObject fills the empty slot with a MinimalAppObject on first use.
 * SetMyAppObject overwrites the slot, so a program that installs its object after that first use
 * simply replaces the minimal one. MinimalAppObject's class table, MYAPP over APP, binds its two
 * methods and every data field except the message sink.
 */
#include "platform/runtime/app_object.h"

#include <cstdio>

#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"

namespace platform::runtime {
namespace {

// The slot is a function-local static, so it exists whenever any caller first reaches it, whatever
// order files initialise in.
std::shared_ptr<Object>& InstalledAppObject() {
  static std::shared_ptr<Object> app;
  return app;
}

// A value of any other kind reads as the empty text; for example, the number 5 gives the empty
// text.
std::string TextOf(const Value& v) { return v.IsString() ? v.AsString() : std::string(); }

}  // namespace

std::shared_ptr<Object> GetMyAppObject() {
  // Fills the slot when it is empty, so the result is never null; later calls return the same
  // object until SetMyAppObject replaces it.
  if (!InstalledAppObject()) InstalledAppObject() = std::make_shared<MinimalAppObject>();
  return InstalledAppObject();
}

// Passing null empties the slot, so the next GetMyAppObject creates a fresh MinimalAppObject.
void SetMyAppObject(std::shared_ptr<Object> app) { InstalledAppObject() = std::move(app); }

ClassInfo& AppClassInfo() {
  // Built once, on the first call, with Object's class as its base; MinimalAppObject's table takes
  // this object's address as its own base.
  static ClassInfo info("APP", &Object::StaticClass());
  return info;
}

void AppErrorMsg(const std::string& text) {
  // With a MinimalAppObject installed, this call does not return normally, because its ERRORMSG
  // throws Break.
  GetMyAppObject()->send("ERRORMSG", {Value(text)});
}

void AppLog(const std::string& text, int level) { GetMyAppObject()->send("LOG", {Value(text), Value(level)}); }

std::optional<Value> AppGet(Symbol property) { return GetMyAppObject()->get(property); }

std::string AppText(Symbol property) {
  auto v = AppGet(property);
  // A missing property and a property that is not a text both give the empty text, so a caller
  // cannot tell the two cases apart.
  return v ? TextOf(*v) : std::string();
}

void MinimalAppObject::ERRORMSG(const Value& text) {
  // The flag and the text are stored before the throw below, so ERROR and ERRORSTRING can still be
  // read after the caller has been unwound.
  error = true;
  errorString = TextOf(text);
  // The caption is built from PRONAME at the time of the call, so a changed PRONAME shows in later
  // boxes.
  const std::string boxCaption = proName + ": Fehlermeldung";
  if (messageSink) {
    messageSink(boxCaption, errorString);
  } else {
    std::fprintf(stderr, "%s\n%s\n", boxCaption.c_str(), errorString.c_str());
  }
  // The throw comes after the message on both paths, so the method never returns, as its noreturn
  // declaration promises.
  throw Break();
}

void MinimalAppObject::LOG(const Value& text, const Value& level) {
  if (!logShow) return;
  // Forwards only when DLGLOG holds an object; any other value skips the log without a word.
  if (auto log = dlgLog.AsObject()) log->send("LOG", {text, level});
}

ClassInfo& MinimalAppObject::StaticClass() {
  using M = MinimalAppObject;
  // Each Prop names the same data member as getter and setter, so the field is read and assigned
  // directly; a value of another kind assigned to it stores that type's empty value.
  static ClassInfo info = ClassTable("MYAPP", &AppClassInfo())
                              .Def<&M::ERRORMSG>("ERRORMSG")
                              .Def<&M::LOG>("LOG")
                              .Prop<&M::proName, &M::proName>("PRONAME")
                              .Prop<&M::caption, &M::caption>("CAPTION")
                              .Prop<&M::iniFileName, &M::iniFileName>("INIFILENAME")
                              .Prop<&M::pathSys, &M::pathSys>("PATHSYS")
                              .Prop<&M::pathDbf, &M::pathDbf>("PATHDBF")
                              .Prop<&M::pathRep, &M::pathRep>("PATHREP")
                              .Prop<&M::path, &M::path>("PATH")
                              .Prop<&M::file, &M::file>("FILE")
                              .Prop<&M::tempFile, &M::tempFile>("TEMPFILE")
                              .Prop<&M::tempPath, &M::tempPath>("TEMPPATH")
                              .Prop<&M::errorString, &M::errorString>("ERRORSTRING")
                              .Prop<&M::error, &M::error>("ERROR")
                              .Prop<&M::logShow, &M::logShow>("LOGSHOW")
                              .Prop<&M::logTop, &M::logTop>("LOGTOP")
                              .Prop<&M::listView, &M::listView>("LISTVIEW")
                              .Prop<&M::calcComplete, &M::calcComplete>("CALCCOMPLETE")
                              .Prop<&M::gBetrag, &M::gBetrag>("GBETRAG")
                              .Prop<&M::tZinsen, &M::tZinsen>("TZINSEN")
                              .Prop<&M::uBetrag, &M::uBetrag>("UBETRAG")
                              .Prop<&M::fDatum, &M::fDatum>("FDATUM")
                              .Prop<&M::key, &M::key>("KEY")
                              .Prop<&M::icoApp, &M::icoApp>("ICOAPP")
                              .Prop<&M::dlgLog, &M::dlgLog>("DLGLOG");
  return info;
}

}  // namespace platform::runtime

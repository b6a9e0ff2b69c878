#include "platform/runtime/app_object.h"

#include <cstdio>

#include "platform/runtime/recovery.h"

namespace platform::runtime {
namespace {

std::shared_ptr<Object>& Installed() {
  static std::shared_ptr<Object> app;
  return app;
}

Value Text(const std::string& s) { return Value(s); }
std::string TextOf(const Value& v) { return v.IsString() ? v.AsString() : std::string(); }

}  // namespace

std::shared_ptr<Object> GetMyAppObject() {
  if (!Installed()) Installed() = std::make_shared<MinimalAppObject>();
  return Installed();
}

void SetMyAppObject(std::shared_ptr<Object> app) { Installed() = std::move(app); }

ClassInfo& AppClassInfo() {
  static ClassInfo info("APP", &Object::StaticClass());
  return info;
}

void AppErrorMsg(const std::string& text) {
  GetMyAppObject()->send("ERRORMSG", {Value(text)});
}

void AppLog(const std::string& text, int level) { GetMyAppObject()->send("LOG", {Value(text), Value(level)}); }

std::optional<Value> AppGet(Symbol property) { return GetMyAppObject()->get(property); }

std::string AppText(Symbol property) {
  auto v = AppGet(property);
  return v ? TextOf(*v) : std::string();
}

void MinimalAppObject::ERRORMSG(const Value& text) {
  error = true;
  errorString = TextOf(text);
  const std::string boxCaption = proName + ": Fehlermeldung";
  if (messageSink) {
    messageSink(boxCaption, errorString);
  } else {
    std::fprintf(stderr, "%s\n%s\n", boxCaption.c_str(), errorString.c_str());
  }
  throw Break();
}

void MinimalAppObject::LOG(const Value& text, const Value& level) {
  if (!logShow) return;
  if (auto log = dlgLog.AsObject()) log->send("LOG", {text, level});
}

ClassInfo& MinimalAppObject::StaticClass() {
  using M = MinimalAppObject;
  auto text = [](std::string M::*member) {
    return [member](M& self) { return Text(self.*member); };
  };
  auto setText = [](std::string M::*member) {
    return [member](M& self, const Value& v) { self.*member = TextOf(v); };
  };
  auto flag = [](bool M::*member) { return [member](M& self) { return Value(self.*member); }; };
  auto setFlag = [](bool M::*member) {
    return [member](M& self, const Value& v) { self.*member = v.AsLogical(); };
  };
  auto amount = [](double M::*member) { return [member](M& self) { return Value(self.*member); }; };
  auto setAmount = [](double M::*member) {
    return [member](M& self, const Value& v) { self.*member = v.AsNumber(); };
  };
  static ClassInfo info =
      ClassInfo("MYAPP", &AppClassInfo())
          .Def<M>("ERRORMSG", [](M& self, Args a) -> Value { self.ERRORMSG(Arg(a, 0)); })
          .Def<M>("LOG",
                  [](M& self, Args a) {
                    self.LOG(Arg(a, 0), Arg(a, 1));
                    return Value(self.shared_from_this());
                  })
          .Prop<M>("PRONAME", text(&M::proName), setText(&M::proName))
          .Prop<M>("CAPTION", text(&M::caption), setText(&M::caption))
          .Prop<M>("INIFILENAME", text(&M::iniFileName), setText(&M::iniFileName))
          .Prop<M>("PATHSYS", text(&M::pathSys), setText(&M::pathSys))
          .Prop<M>("PATHDBF", text(&M::pathDbf), setText(&M::pathDbf))
          .Prop<M>("PATHREP", text(&M::pathRep), setText(&M::pathRep))
          .Prop<M>("PATH", text(&M::path), setText(&M::path))
          .Prop<M>("FILE", text(&M::file), setText(&M::file))
          .Prop<M>("TEMPFILE", text(&M::tempFile), setText(&M::tempFile))
          .Prop<M>("TEMPPATH", text(&M::tempPath), setText(&M::tempPath))
          .Prop<M>("ERRORSTRING", text(&M::errorString), setText(&M::errorString))
          .Prop<M>("ERROR", flag(&M::error), setFlag(&M::error))
          .Prop<M>("LOGSHOW", flag(&M::logShow), setFlag(&M::logShow))
          .Prop<M>("LOGTOP", flag(&M::logTop), setFlag(&M::logTop))
          .Prop<M>("LISTVIEW", flag(&M::listView), setFlag(&M::listView))
          .Prop<M>("CALCCOMPLETE", flag(&M::calcComplete), setFlag(&M::calcComplete))
          .Prop<M>("GBETRAG", amount(&M::gBetrag), setAmount(&M::gBetrag))
          .Prop<M>("TZINSEN", amount(&M::tZinsen), setAmount(&M::tZinsen))
          .Prop<M>("UBETRAG", amount(&M::uBetrag), setAmount(&M::uBetrag))
          .Prop<M>("FDATUM", [](M& self) { return Value(self.fDatum); },
                   [](M& self, const Value& v) { self.fDatum = v.AsDate(); })
          .Prop<M>("ICOAPP", [](M& self) { return self.icoApp; },
                   [](M& self, const Value& v) { self.icoApp = v; })
          .Prop<M>("DLGLOG", [](M& self) { return self.dlgLog; },
                   [](M& self, const Value& v) { self.dlgLog = v; });
  return info;
}

}  // namespace platform::runtime

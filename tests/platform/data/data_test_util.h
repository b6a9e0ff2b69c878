#pragma once
// Helpers for the data-server tests: a scratch table, a client window that
// records what it is told, and a fixture that leaves no work area open.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/notification.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace datatest {

namespace rt = platform::runtime;

// One notification as a client received it, with the server's record
// number at that moment.
struct Received {
  int code;
  rt::Value description;
  std::uint32_t recno;
};

// A client: answers NOTIFY by name, records every call and answers the intent
// with `allowMove`. `onNotify` runs inside the notification.
class RecordingClient : public rt::Object {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTCLIENT", &Object::StaticClass()).Def<&RecordingClient::Notify>("NOTIFY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  rt::Value Notify(int code, const rt::Value& description) {
    received.push_back({code, description, recnoProbe ? recnoProbe() : 0});
    if (onNotify) onNotify(code);
    if (code == platform::data::kNotifyIntentToMove) return rt::Value(allowMove);
    return rt::Value(true);
  }

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Received& r : received) codes.push_back(r.code);
    return codes;
  }

  std::vector<Received> received;
  bool allowMove = true;
  std::function<std::uint32_t()> recnoProbe;
  std::function<void(int)> onNotify;
};

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("KUNDEN.DBF");
  }
  void TearDown() override { platform::dbf::Areas().CloseAll(); }

  rt::ScopedSettings settings;
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
  std::string path;
};

}  // namespace datatest

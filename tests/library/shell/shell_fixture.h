#pragma once
// Shared pieces of the shell tests: data windows as the shell sees them
// (windows of the class DATAWINDOW that commit and refresh), and a shell
// owned by an application object that records its end-of-loop requests.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "library/shell/win_shell_abstract.h"
#include "platform/gui/app.h"
#include "platform/gui/mdi_child.h"
#include "platform/runtime/binding.h"
#include "tests/support/user_input.h"

namespace qvtest_shell {

namespace gui = platform::gui;
namespace rt = platform::runtime;

using qvtest::Pump;

// A child of the shell that follows the children's side of the protocol
// by name: it unregisters when it closes (unless told not to) and may refuse
// to close.
class Child : public gui::MdiChildWindow {
 public:
  explicit Child(rt::Object* owner) : MdiChildWindow(owner) {}

  void PING() { ++pings; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("TESTCHILD", &MdiChildWindow::StaticClass())
                                    .Def<rt::AnswersNil<&Child::PING>>("PING");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  bool QueryClose(gui::Event&) override { return mayClose; }
  void Close(gui::Event& event) override {
    rt::Object* owner = Owner();
    if (unregisters && owner != nullptr && owner->hasMethod("UNREGISTERCHILD"))
      owner->send("UNREGISTERCHILD", {Self()});
    MdiChildWindow::Close(event);
  }

  bool mayClose = true;
  bool unregisters = true;
  int pings = 0;
};

// The platform's data-window class, as far as the shell asks for it.
class DataWindowBase : public Child {
 public:
  using Child::Child;
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DATAWINDOW", &Child::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

// A data window that commits as told and records the senders of its
// refreshes.
class DataWin : public DataWindowBase {
 public:
  using DataWindowBase::DataWindowBase;
  bool COMMIT() {
    ++commits;
    return commitSucceeds;
  }
  void REFRESH(rt::Object* sender) { refreshedBy.push_back(sender); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("DTATEST", &DataWindowBase::StaticClass())
                                    .Def<&DataWin::COMMIT>("COMMIT")
                                    .Def<rt::AnswersNil<&DataWin::REFRESH>>("REFRESH");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  bool commitSucceeds = true;
  int commits = 0;
  std::vector<rt::Object*> refreshedBy;
};

// A class derived from DTATEST: not "of class DTATEST" for the counts.
class DataWinSub : public DataWin {
 public:
  using DataWin::DataWin;
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DTATESTSUB", &DataWin::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

// A data window without REFRESH.
class PlainDataWin : public DataWindowBase {
 public:
  using DataWindowBase::DataWindowBase;
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DTAPLAIN", &DataWindowBase::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

// A window that is no data window but answers REFRESH.
class RefreshingDialog : public Child {
 public:
  using Child::Child;
  void REFRESH() { ++refreshes; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("DLGREFRESH", &Child::StaticClass())
                                    .Def<rt::AnswersNil<&RefreshingDialog::REFRESH>>("REFRESH");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int refreshes = 0;
};

// An application object that counts its end-of-loop requests.
class CountingApp : public gui::APP {
 public:
  void QUIT() {
    ++quits;
    Quit();
  }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("COUNTINGAPP", &gui::APP::StaticClass())
                                    .Def<rt::AnswersNil<&CountingApp::QUIT>>("QUIT");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int quits = 0;
};

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    app = std::make_shared<CountingApp>();
    shell = std::make_shared<tessaral::winShellAbstract>(app.get());
  }
  void TearDown() override {
    if (shell) shell->Destroy();
    Pump();
  }

  template <class W>
  std::shared_ptr<W> Make(bool registered = true) {
    auto w = std::make_shared<W>(shell.get());
    if (registered) shell->RegisterChild(*w);
    return w;
  }

  std::shared_ptr<CountingApp> app;
  std::shared_ptr<tessaral::winShellAbstract> shell;
};

// A browser of a data window that counts how often it was asked to read its
// server again.
class CountingBrowser : public gui::MdiChildWindow {
 public:
  CountingBrowser() : MdiChildWindow(nullptr) {}
  void REFRESH() { ++refreshes; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("TESTBROWSER", &MdiChildWindow::StaticClass())
                                    .Def<rt::AnswersNil<&CountingBrowser::REFRESH>>("REFRESH");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int refreshes = 0;
};

}  // namespace qvtest_shell

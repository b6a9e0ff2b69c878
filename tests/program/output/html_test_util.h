#pragma once
// Helpers of the HTML writer's tests: a fixture with scripted boxes, a
// recording launcher, a fixed clock (17.05.2024, tick 4711), the temporary
// folder under a test folder, and known output settings.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "program/output/html_writer.h"
#include "program/output/output_settings.h"
#include "tests/program/output/output_test_util.h"

namespace htmltest {

namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

// The prologue every document begins with.
inline const std::string kPrologue = "<!DOCTYPE html>\r\n\r\n\r\n<html>\r\n";
// The closing tags HTMCLOSE writes.
inline const std::string kClosing = "</body>\r\n</html>\r\n\r\n\r\n";

class HtmlTest : public outtest::OutputTest {
 protected:
  HtmlTest() : OutputTest({rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}) {}

  // What the emitter adds to a fresh buffer-mode writer.
  static std::string Emitted(const std::function<void(quorvell::QVHTM&)>& produce) {
    quorvell::QVHTM writer;
    writer.CLEARBUFOUT();
    produce(writer);
    return writer.GETCODE();
  }

  // Runs the step and expects it to break out after one "HTM-Fehler" box
  // with "Das Dokument konnte nicht geschrieben werden: " and the message.
  void ExpectError(const std::function<void()>& step, const std::string& message) {
    boxes.Clear();
    EXPECT_THROW(step(), rt::Break);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "HTM-Fehler");
    EXPECT_EQ(boxes.Boxes()[0].text, "Das Dokument konnte nicht geschrieben werden: " + message);
    EXPECT_EQ(boxes.Boxes()[0].style, gui::kBoxOk | gui::kBoxTaskModal);
    EXPECT_FALSE(boxes.Boxes()[0].owned);
  }

  quorvell::ScopedOutputSettings settings{{"Kanzlei Hahn & Partner", "Quorvell", "Zinsen, Inkasso",
                                            "Forderungen berechnen", ""}};
};

}  // namespace htmltest

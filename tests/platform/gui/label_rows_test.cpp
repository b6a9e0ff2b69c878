// A label beside an edit shows its text on the edit's text line, measured
// in the painted form: the lowest row of ink of the label's text and of the
// edit's (texts without descenders) lie together.
#include "platform/gui/label_rows.h"

#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "platform/gui/dialog.h"
#include "platform/gui/drawing.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;

namespace {

// The lowest row of the rectangle that holds a dark pixel; -1 when none.
int LowestInk(const QImage& image, const QRect& area) {
  for (int y = area.bottom(); y >= area.top(); --y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y).lightness() < 110) return y;
  return -1;
}

class LabelRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_shared<gui::DialogWindow>(nullptr, gui::ResourceId::Library("QVROWS_WD"), false);
    // The edits write in the program's edit font, larger than the labels'.
    const QFont editFont = gui::FONT(gui::FontFamily::Any, 9, "Courier New").ToQFont();
    for (int id : {101, 103, 105}) {
      auto* edit = qobject_cast<QLineEdit*>(form->TemplateWidget(id));
      ASSERT_NE(edit, nullptr);
      edit->setFont(editFont);
      edit->setText("2030");
    }
    form->Show();
    qvtest::Pump();
  }
  void TearDown() override { form->Destroy(); }

  // The lowest ink of the label's text and of the edit's, in the canvas.
  std::pair<int, int> Baselines(int labelId, int editId) const {
    // No text cursor reaching below the line.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QWidget* canvas = form->Canvas();
    const QImage image = canvas->grab().toImage();
    QWidget* label = form->TemplateWidget(labelId);
    // The edit's text, inside its frame.
    const QRect edit = form->TemplateWidget(editId)->geometry().adjusted(3, 3, -3, -3);
    return {LowestInk(image, label->geometry()), LowestInk(image, edit)};
  }

  std::shared_ptr<gui::DialogWindow> form;
};

TEST_F(LabelRowsTest, ALabelsTextStandsOnItsEditsLine) {
  for (auto [label, edit] : {std::pair{100, 101}, std::pair{102, 103}}) {
    const auto [labelInk, editInk] = Baselines(label, edit);
    ASSERT_GE(labelInk, 0) << label;
    ASSERT_GE(editInk, 0) << edit;
    EXPECT_LE(std::abs(labelInk - editInk), 1) << label;
  }
}

TEST_F(LabelRowsTest, TheLabelFollowsWhenTheEditChangesItsFont) {
  auto* edit = qobject_cast<QLineEdit*>(form->TemplateWidget(103));
  QFont larger = edit->font();
  larger.setPointSize(11);
  edit->setFont(larger);
  qvtest::Pump();
  const auto [labelInk, editInk] = Baselines(102, 103);
  EXPECT_LE(std::abs(labelInk - editInk), 1);
}

TEST_F(LabelRowsTest, ALabelOfTwoLinesKeepsItsTextAtTheTop) {
  auto* label = qobject_cast<QLabel*>(form->TemplateWidget(104));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->contentsMargins().top(), 0);
}

}  // namespace

/*
 * Finds, for each top-aligned text label among a set of widgets, the nearest visible line edit on
 * its row. It then attaches a LabelOnEditLine that moves the label's text down to the edit's
 * baseline through the label's top contents margin. The helper is a child of the label and filters
 * events of both widgets, aligning again on font, style, move, resize and show. Its QPointer
 * members make it stop once either widget is gone.
 */
#include "platform/gui/label_rows.h"

#include <algorithm>
#include <limits>

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace platform::gui {
namespace {

// Keeps one label's text on one edit's baseline through the label's top
// contents margin.
class LabelOnEditLine : public QObject {
 public:
  LabelOnEditLine(QLabel* label, QLineEdit* edit) : QObject(label), label_(label), edit_(edit) {
    label->installEventFilter(this);
    edit->installEventFilter(this);
    Align();
  }

  // The filter only watches; returning false lets each event go on to its widget.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
        Align();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Align() {
    if (!label_ || !edit_) return;
    const QFontMetrics text(label_->font());
    // A label of more than one line keeps its text at the top.
    int margin = 0;
    // A label at least two text lines high, or one whose text holds a line break, counts as
    // multi-line and keeps margin 0.
    if (label_->height() < 2 * text.lineSpacing() && !label_->text().contains('\n')) {
      // The edit centres its line in its box, between frames of equal width.
      const QFontMetrics line(edit_->font());
      // For example, an edit at y 10, 24 high, whose font is 16 high with ascent 13, gives 10 +
      // 9/2 + 13 = 27. With a label at y 10 and text ascent 11 the margin is 6, clamped so the
      // text stays inside the label's box.
      const int baseline = edit_->y() + (edit_->height() - line.height() + 1) / 2 + line.ascent();
      margin = std::clamp(baseline - text.ascent() - label_->y(), 0, std::max(label_->height() - text.height(), 0));
    }
    const QMargins now = label_->contentsMargins();
    if (now.top() != margin) label_->setContentsMargins(now.left(), margin, now.right(), now.bottom());
  }

  QPointer<QLabel> label_;
  QPointer<QLineEdit> edit_;
};

// Labels that show a pixmap, have no text, or are not aligned at the top are left as they are.
bool TextFromTheTop(const QLabel* label) {
  return label->pixmap().isNull() && !label->text().isEmpty() && (label->alignment() & Qt::AlignTop);
}

}  // namespace

void AlignLabelsWithEdits(const std::vector<QWidget*>& widgets) {
  for (QWidget* widget : widgets) {
    auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr || !TextFromTheTop(label)) continue;
    const QRect box = label->geometry();
    QLineEdit* nearest = nullptr;
    int nearestGap = std::numeric_limits<int>::max();
    for (QWidget* other : widgets) {
      auto* edit = qobject_cast<QLineEdit*>(other);
      if (edit == nullptr || edit->isHidden()) continue;
      const QRect field = edit->geometry();
      // This is the vertical overlap of the two boxes in pixels. With a label 20 high, an overlap
      // of 9 skips the edit because it covers less than half the label.
      const int overlap = std::min(box.bottom(), field.bottom()) - std::max(box.top(), field.top()) + 1;
      if (2 * overlap < box.height()) continue;
      // This is the horizontal distance to the edit on either side. Overlapping boxes give a
      // negative gap, which beats any edit standing beside the label.
      const int gap = field.left() > box.right() ? field.left() - box.right() : box.left() - field.right();
      if (gap < nearestGap) {
        nearest = edit;
        nearestGap = gap;
      }
    }
    // Every call makes a new helper for each matching label, so calling again on the same widgets
    // attaches a second one.
    if (nearest != nullptr) new LabelOnEditLine(label, nearest);
  }
}

}  // namespace platform::gui

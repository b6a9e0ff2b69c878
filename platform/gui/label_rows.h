#pragma once
// A label beside an edit, on one row of a form, keeps its text on the
// edit's text line. Templates place a label's box at the height of its
// edit's box, for a window system that draws both texts from the top; an
// edit here centres its line in its box, often in a larger font than the
// label's, which left the label's text standing a few pixels above the
// edit's. The label's text moves down to the edit's baseline instead, and
// follows when either changes its font, size or place.

#include <vector>

class QWidget;

namespace platform::gui {

// Pairs every text label among the widgets that holds one line, drawn from
// the top of its box, with the nearest single-line edit on its row (whose
// box covers at least half of the label's height).
void AlignLabelsWithEdits(const std::vector<QWidget*>& widgets);

}  // namespace platform::gui

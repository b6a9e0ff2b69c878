// The label layout record.

#include "program/output/pdf_label.h"

#include <gtest/gtest.h>

namespace {

TEST(PdfLabel, ANewLabelHasItsOwnFiveArialRows) {
  quorvell::PDFLABEL label;
  EXPECT_EQ(label.X, 0);
  EXPECT_EQ(label.Y, 0);
  EXPECT_EQ(label.WIDTH, 0);
  for (const std::string* text : {&label.TXT, &label.TXT2, &label.BARCODE, &label.PR_UNIT, &label.UM,
                                  &label.PR_STANDARD, &label.STYLE})
    EXPECT_EQ(*text, "");
  // The expected sizes of the five rows, in order.
  const double sizes[] = {10, 20, 32, 10, 8};
  ASSERT_EQ(label.AFONT.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(label.AFONT[i].family, "Arial");
    EXPECT_EQ(label.AFONT[i].style, "");
    EXPECT_EQ(label.AFONT[i].size, sizes[i]);
  }
  // Changing one label's font row leaves a second label unchanged, so each label has its own copy
  // of the default rows.
  label.AFONT[0].size = 99;
  quorvell::PDFLABEL other;
  EXPECT_EQ(other.AFONT[0].size, 10);
}

}  // namespace

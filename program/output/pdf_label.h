#pragma once
// PDFLABEL: the layout record of one label to be printed with the PDF
// writer: a position, two text lines, a barcode text, three further texts, a
// style, a width and five font settings. A plain record; no writer operation
// takes one yet.

#include <string>
#include <vector>

namespace quorvell {

struct PdfLabelFont {
  std::string family;
  std::string style;  // empty: regular
  double size = 0;    // points
};

struct PDFLABEL {
  PDFLABEL();

  double X = 0;
  double Y = 0;
  std::string TXT;
  std::string TXT2;
  std::string BARCODE;
  std::string PR_UNIT;
  std::string UM;
  std::string PR_STANDARD;
  std::string STYLE;
  double WIDTH = 0;
  // Five rows, each label its own: Arial regular at 10, 20, 32, 10 and 8
  // points.
  std::vector<PdfLabelFont> AFONT;
};

}  // namespace quorvell

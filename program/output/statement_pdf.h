#pragma once
// The statement of claim as a PDF document: FOPDF_, the writer whose pages
// carry the document title as their header and the page number as their
// footer.

#include <string>
#include <string_view>

#include "program/output/pdf_writer.h"

namespace quorvell {

class FOPDF_ : public QVPDF {
 public:
  // The writer's own construction, unchanged.
  using QVPDF::QVPDF;

  // The title (SETTITLE) in Arial bold 20 points at the top of the page,
  // then two lines down.
  void HEADER() override;
  // "Seite n" centred in Arial italic 8 points, 15 units above the bottom
  // edge.
  void FOOTER() override;
};

}  // namespace quorvell

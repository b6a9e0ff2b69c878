// Draws the program's pictures and writes them in the formats and sizes the
// program delivers them in: seven icons (32 x 32 and 16 x 16, 16 colours),
// the about box's pointer (32 x 32, monochrome, hot spot 0, 0), and the
// bitmaps with 16 colours, uncompressed: two logos of 400 x 400, sixteen
// frames of a warning light (32 x 32), a scale bar (200 x 40), three
// pictures of 28 x 28 and 32 x 32, and twelve button images of 28 x 28 in
// four states each.
//
//   draw_app_pictures <output folder>
//
// writes <folder>/icons/*.ico, <folder>/cursors/*.cur and
// <folder>/bitmaps/*.bmp, named as the program asks for them (upper case).

#include <cmath>
#include <cstdio>
#include <string>

#include <QPolygon>

#include "tools/picture_files.h"

namespace {

using namespace pictures;

// ----------------------------------------------------------------- icons

// The product's monogram: a white Q with a V through its tail.
void Monogram(QPainter& p, QRect box, int pen) {
  Stroke(p, kWhite, pen);
  p.drawEllipse(box);
  const QPoint tail(box.right() - box.width() / 6, box.bottom() - box.height() / 6);
  p.drawLine(box.center(), tail + QPoint(box.width() / 5, box.height() / 5));
}

void DrawIcoApp(QPainter& p) {
  Fill(p, kNavy);
  p.drawRect(1, 1, 30, 30);
  Fill(p, kBlue);
  p.drawRect(3, 3, 26, 26);
  Monogram(p, QRect(8, 7, 14, 14), 3);
}

// A card-index box: an open wooden box with cards standing in it.
void DrawIcoDta(QPainter& p) {
  p.setPen(C(kBlack));
  p.setBrush(C(kWhite));
  for (int i = 0; i < 4; ++i) p.drawRect(6 + i * 5, 4 + (i % 2) * 2, 10, 14);
  p.setBrush(C(kAqua));
  p.drawRect(9, 2, 4, 3);
  p.setBrush(C(kOlive));
  p.drawPolygon(QPolygon({QPoint(2, 14), QPoint(29, 14), QPoint(27, 29), QPoint(4, 29)}));
  Fill(p, kYellow);
  p.drawRect(12, 19, 8, 3);
}

// A red key with a blank line beside it and a question mark.
void DrawIcoPw(QPainter& p) {
  Stroke(p, kMaroon, 1);
  p.setBrush(C(kRed));
  p.drawEllipse(2, 4, 11, 11);
  Fill(p, kWhite);
  p.drawRect(6, 8, 3, 3);
  Fill(p, kRed);
  p.drawRect(12, 8, 16, 3);
  p.drawRect(22, 11, 2, 4);
  p.drawRect(26, 11, 2, 3);
  Fill(p, kBlack);
  p.drawRect(3, 26, 16, 1);  // the blank line
  Stroke(p, kBlue, 2);
  p.drawArc(21, 16, 8, 7, 180 * 16, -240 * 16);
  p.drawLine(25, 23, 25, 25);
  Fill(p, kBlue);
  p.drawRect(24, 27, 2, 2);
}

void DrawIcoBrowse(QPainter& p) {
  p.setPen(C(kNavy));
  p.setBrush(C(kWhite));
  p.drawRect(1, 2, 13, 11);
  Fill(p, kBlue);
  p.drawRect(2, 3, 12, 3);
  p.setPen(C(kGray));
  for (int y = 8; y <= 11; y += 3) p.drawLine(2, y, 13, y);
  for (int x = 5; x <= 10; x += 5) p.drawLine(x, 6, x, 12);
}

void DrawIcoForm(QPainter& p) {
  p.setPen(C(kBlack));
  p.setBrush(C(kWhite));
  p.drawRect(2, 1, 11, 14);
  for (int y = 4; y <= 12; y += 3) {
    Fill(p, kGray);
    p.drawRect(4, y, 3, 1);
    p.setPen(C(kNavy));
    p.setBrush(Qt::NoBrush);
    p.drawRect(8, y - 1, 4, 2);
  }
}

void DrawIcoNotiz(QPainter& p) {
  p.setPen(C(kBlack));
  p.setBrush(C(kOlive));
  p.drawRect(2, 2, 11, 13);
  p.setBrush(C(kWhite));
  p.drawRect(4, 4, 7, 9);
  Fill(p, kSilver);
  p.drawRect(5, 1, 5, 3);
  Fill(p, kBlue);
  for (int y = 6; y <= 11; y += 2) p.drawRect(5, y, 5, 1);
}

void DrawIcoBitmap(QPainter& p) {
  p.setPen(C(kBlack));
  p.setBrush(C(kGray));
  p.drawRect(1, 4, 14, 10);
  p.drawRect(4, 2, 4, 2);
  p.setBrush(C(kNavy));
  p.drawEllipse(5, 6, 6, 6);
  Fill(p, kAqua);
  p.drawRect(7, 8, 2, 2);
  Fill(p, kYellow);
  p.drawRect(12, 5, 2, 1);
}

// --------------------------------------------------------------- pointer

// A zig-zag arrow pointing to the upper left: black with a white outline.
void DrawAboutPointer(QPainter& p) {
  const QPolygon arrow({QPoint(0, 0), QPoint(10, 0), QPoint(7, 3), QPoint(14, 8), QPoint(10, 12), QPoint(17, 18),
                        QPoint(14, 21), QPoint(6, 14), QPoint(9, 10), QPoint(3, 6), QPoint(0, 10)});
  p.setPen(QPen(C(kWhite), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(C(kWhite));
  p.drawPolygon(arrow.translated(1, 1));
  p.setPen(Qt::NoPen);
  p.setBrush(C(kBlack));
  p.drawPolygon(arrow.translated(1, 1));
}

// --------------------------------------------------------------- bitmaps

// The product logo: the monogram on a blue disc, with lettering bars below
// (`second` draws the other lettering).
void DrawLogo(QPainter& p, bool second) {
  Fill(p, kNavy);
  p.drawEllipse(40, 20, 320, 320);
  Fill(p, kBlue);
  p.drawEllipse(52, 32, 296, 296);
  Monogram(p, QRect(120, 90, 150, 150), 26);
  Fill(p, second ? kTeal : kNavy);
  const int bars = second ? 7 : 5;
  for (int i = 0; i < bars; ++i) p.drawRect(60 + i * (280 / bars), 352, 280 / bars - 10, 30);
  Fill(p, kYellow);
  p.drawRect(300, 60, 24, 24);
}

// Frame n (1..16) of a turning blue warning light: a dome on a base with a
// beam that turns by a sixteenth per frame.
void DrawLight(QPainter& p, int frame) {
  Fill(p, kGray);
  p.drawRect(6, 25, 20, 5);
  Fill(p, kNavy);
  p.drawChord(8, 8, 16, 32, 0, 180 * 16);
  Fill(p, kBlue);
  p.drawChord(10, 10, 12, 28, 0, 180 * 16);
  const double angle = (frame - 1) * 2.0 * M_PI / 16.0;
  const QPoint centre(16, 20);
  const QPoint tip(centre.x() + static_cast<int>(std::lround(13 * std::cos(angle))),
                   centre.y() - static_cast<int>(std::lround(10 * std::sin(angle))));
  Stroke(p, kAqua, 2);
  p.drawLine(centre, tip);
  Fill(p, kWhite);
  p.drawRect(15, 17, 2, 2);
}

// A sunken scale bar with ten evenly spaced blue ticks.
void DrawScale(QPainter& p) {
  Fill(p, kSilver);
  p.drawRect(0, 0, 200, 40);
  p.setPen(C(kGray));
  p.drawLine(0, 0, 199, 0);
  p.drawLine(0, 0, 0, 39);
  p.setPen(C(kWhite));
  p.drawLine(1, 39, 199, 39);
  p.drawLine(199, 1, 199, 39);
  Fill(p, kBlue);
  for (int i = 0; i < 10; ++i) p.drawRect(10 + i * 20, 12, 2, 18);
}

void DrawHidden(QPainter& p) {
  Fill(p, kGray);
  p.drawRect(0, 0, 28, 28);
  Stroke(p, kSilver, 3);
  p.drawLine(3, 3, 24, 24);
  p.drawLine(24, 3, 3, 24);
}

// A safe, its door closed or open.
void DrawSafe(QPainter& p, bool open) {
  p.setPen(C(kBlack));
  p.setBrush(C(kGray));
  p.drawRect(2, 3, 27, 25);
  if (open) {
    Fill(p, kBlack);
    p.drawRect(4, 5, 23, 21);
    p.setPen(C(kBlack));
    p.setBrush(C(kSilver));
    p.drawPolygon(QPolygon({QPoint(27, 5), QPoint(31, 2), QPoint(31, 29), QPoint(27, 26)}));
  } else {
    p.setBrush(C(kSilver));
    p.drawRect(4, 5, 23, 21);
    p.setBrush(C(kYellow));
    p.drawEllipse(12, 12, 7, 7);
    Fill(p, kBlack);
    p.drawRect(15, 13, 1, 3);
  }
  Fill(p, kBlack);
  p.drawRect(4, 28, 4, 3);
  p.drawRect(23, 28, 4, 3);
}

// ---------------------------------------------------------- button images

enum class State { kNormal, kFocused, kPressed, kDisabled };

// The symbol of a button image in a 16 x 16 box at the origin, in the
// colour given (the disabled state greys it).
void DrawSymbol(QPainter& p, const std::string& name, int colour) {
  const auto ink = [&p, colour] { Fill(p, colour); };
  const auto arrows = [&](bool left, int x) {
    ink();
    for (int i = 0; i < 2; ++i) {
      const int dx = x + i * 5;
      if (left) {
        p.drawPolygon(QPolygon({QPoint(dx + 5, 3), QPoint(dx + 5, 13), QPoint(dx, 8)}));
      } else {
        p.drawPolygon(QPolygon({QPoint(dx, 3), QPoint(dx, 13), QPoint(dx + 5, 8)}));
      }
    }
  };
  if (name == "DEL") {
    p.setPen(C(colour));
    p.setBrush(Qt::NoBrush);
    p.drawRect(4, 4, 8, 10);
    p.drawLine(2, 3, 13, 3);
    p.drawLine(6, 1, 9, 1);
    for (int x = 6; x <= 10; x += 2) p.drawLine(x, 6, x, 12);
  } else if (name == "FIRST") {
    ink();
    p.drawRect(2, 3, 2, 11);
    arrows(true, 4);
  } else if (name == "PREV") {
    arrows(true, 3);
  } else if (name == "NEXT") {
    arrows(false, 3);
  } else if (name == "LAST") {
    arrows(false, 2);
    ink();
    p.drawRect(12, 3, 2, 11);
  } else if (name == "FORM" || name == "PAGE") {
    p.setPen(C(colour));
    p.setBrush(Qt::NoBrush);
    p.drawRect(3, 1, 10, 14);
    for (int y = 4; y <= 12; y += (name == "PAGE" ? 2 : 4)) p.drawLine(5, y, name == "PAGE" ? 11 : 7, y);
    if (name == "FORM")
      for (int y = 3; y <= 11; y += 4) p.drawRect(8, y, 3, 2);
  } else if (name == "SAVE") {
    ink();
    p.drawRect(2, 2, 12, 12);
    Fill(p, kWhite);
    p.drawRect(4, 3, 8, 5);
    ink();
    p.drawRect(5, 10, 6, 4);
  } else if (name == "SEEK") {
    Stroke(p, colour, 2);
    p.drawEllipse(2, 2, 8, 8);
    p.drawLine(9, 9, 13, 13);
  } else if (name == "TABLE") {
    p.setPen(C(colour));
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 3, 13, 10);
    for (int y = 6; y <= 10; y += 4) p.drawLine(1, y, 14, y);
    for (int x = 5; x <= 10; x += 5) p.drawLine(x, 3, x, 13);
  }
}

void DrawButton(QPainter& p, const std::string& name, State state) {
  const bool pressed = state == State::kPressed;
  // The face: raised with light top and left edges and the dark shadow at
  // the bottom and right, or sunken and half-toned while pressed.
  Fill(p, kSilver);
  p.drawRect(0, 0, 28, 28);
  if (pressed) {
    p.setPen(C(kWhite));
    for (int y = 2; y < 26; ++y)
      for (int x = 2 + (y % 2); x < 26; x += 2) p.drawPoint(x, y);
  }
  if (name == "DEF" && state == State::kDisabled) {
    p.setPen(C(kGray));
    for (int y = 3; y < 25; y += 2)
      for (int x = 3 + (y / 2 % 2); x < 25; x += 2) p.drawPoint(x, y);
  }
  p.setPen(C(pressed ? kBlack : kWhite));
  p.drawLine(0, 0, 26, 0);
  p.drawLine(0, 0, 0, 26);
  p.setPen(C(pressed ? kWhite : kBlack));
  p.drawLine(0, 27, 27, 27);
  p.drawLine(27, 0, 27, 27);
  p.setPen(C(pressed ? kSilver : kGray));
  p.drawLine(1, 26, 26, 26);
  p.drawLine(26, 1, 26, 26);

  p.save();
  p.translate(pressed ? 7 : 6, pressed ? 7 : 6);
  if (state == State::kDisabled) {
    p.save();
    p.translate(1, 1);
    DrawSymbol(p, name, kWhite);
    p.restore();
    DrawSymbol(p, name, kGray);
  } else {
    DrawSymbol(p, name, name == "DEL" || name == "SEEK" ? kBlack : kNavy);
  }
  p.restore();

  if (state == State::kFocused) {
    p.setPen(QPen(C(kBlue), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(3, 3, 21, 21);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: draw_app_pictures <output folder>\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  bool ok = true;
  const auto icon = [&](const char* name, int size, void (*draw)(QPainter&)) {
    ok = Write(out / "icons" / (std::string(name) + ".ico"), IconFile(Paint(size, size, draw), false)) && ok;
  };
  const auto bitmap = [&](const std::string& name, const QImage& image) {
    ok = Write(out / "bitmaps" / (name + ".bmp"), BitmapFile(image)) && ok;
  };

  icon("ICOAPP", 32, DrawIcoApp);
  icon("ICODTA", 32, DrawIcoDta);
  icon("ICOPW", 32, DrawIcoPw);
  icon("ICOBROWSE", 16, DrawIcoBrowse);
  icon("ICOFORM", 16, DrawIcoForm);
  icon("ICONOTIZ", 16, DrawIcoNotiz);
  icon("ICOBITMAP", 16, DrawIcoBitmap);
  ok = Write(out / "cursors" / "CURABOUT.cur", MonochromeCursorFile(Paint(32, 32, DrawAboutPointer), 0, 0)) && ok;

  bitmap("BMPQVLOGO1", Paint(400, 400, [](QPainter& p) { DrawLogo(p, false); }, C(kWhite)));
  bitmap("BMPAPP", Paint(400, 400, [](QPainter& p) { DrawLogo(p, true); }, C(kWhite)));
  for (int frame = 1; frame <= 16; ++frame)
    bitmap("BMPLIGHT" + std::to_string(frame), Paint(32, 32, [frame](QPainter& p) { DrawLight(p, frame); }, C(kSilver)));
  bitmap("BMPSKALA", Paint(200, 40, DrawScale, C(kSilver)));
  bitmap("BMPHIDDEN", Paint(28, 28, DrawHidden, C(kSilver)));
  bitmap("BMPLOCKED", Paint(32, 32, [](QPainter& p) { DrawSafe(p, false); }, C(kSilver)));
  bitmap("BMPUNLOCKED", Paint(32, 32, [](QPainter& p) { DrawSafe(p, true); }, C(kSilver)));

  const std::pair<State, const char*> states[] = {
      {State::kNormal, "N"}, {State::kFocused, "F"}, {State::kPressed, "P"}, {State::kDisabled, "D"}};
  for (const char* name : {"DEFAULT", "DEF", "DEL", "FIRST", "PREV", "NEXT", "LAST", "FORM", "PAGE", "SAVE", "SEEK",
                           "TABLE"}) {
    for (const auto& [state, letter] : states)
      bitmap(std::string("BMP") + name + "_" + letter,
             Paint(28, 28, [&, state = state](QPainter& p) { DrawButton(p, name, state); }, C(kSilver)));
  }
  if (!ok) {
    std::fputs("draw_app_pictures: cannot write the pictures\n", stderr);
    return 1;
  }
  return 0;
}

// Draws the library's pictures and writes them in the formats and sizes the
// library delivers them in: five icons of 32 x 32 pixels, three of 16 x 16
// (the log window's level lamps) and a mouse pointer
// of 32 x 32 (hot spot 15, 15), each with 16 colours, and the tool-bar strip
// of 2112 x 16 pixels (132 images of 16 x 16) with 16 colours, uncompressed.
//
//   draw_pictures <output folder>
//
// writes <folder>/icons/*.ico, <folder>/cursors/*.cur and
// <folder>/bitmaps/*.bmp. Every picture is painted here with plain shapes in
// the 16 colours of the standard palette (no antialiasing, no fonts), so
// that the files come out the same on every machine.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "tools/picture_files.h"

namespace {

using namespace pictures;

// A disc with a dark rim, the ground of the information and question signs.
void Disc(QPainter& p, int colour) {
  p.setPen(QPen(C(kNavy), 1));
  p.setBrush(C(colour));
  p.drawEllipse(1, 1, 29, 29);
}

// ---------------------------------------------------------------- the icons

// The maker's first logo: a ring with a tail (Q) over a blue ground.
void DrawQv1(QPainter& p) {
  Fill(p, kNavy);
  p.drawRect(2, 2, 28, 28);
  Fill(p, kBlue);
  p.drawRect(4, 4, 24, 24);
  Stroke(p, kWhite, 4);
  p.drawEllipse(9, 8, 13, 13);
  p.drawLine(19, 20, 24, 25);
  Fill(p, kYellow);
  p.drawRect(25, 4, 3, 3);
}

// The maker's second logo: a diamond with a T (the library).
void DrawQv2(QPainter& p) {
  p.setPen(QPen(C(kBlack), 1));
  p.setBrush(C(kTeal));
  p.drawPolygon(QPolygon({QPoint(16, 1), QPoint(30, 15), QPoint(16, 29), QPoint(2, 15)}));
  Fill(p, kWhite);
  p.drawRect(10, 9, 12, 3);
  p.drawRect(14, 12, 4, 11);
  Fill(p, kAqua);
  p.drawRect(15, 4, 2, 3);
}

void DrawInformation(QPainter& p) {
  Disc(p, kBlue);
  Fill(p, kWhite);
  p.drawRect(14, 6, 4, 4);   // the dot
  p.drawRect(14, 12, 4, 12); // the stem
  p.drawRect(12, 12, 2, 2);
  p.drawRect(12, 22, 8, 2);
}

void DrawQuestionMark(QPainter& p) {
  Disc(p, kBlue);
  // The hook: an arc over the top, running down into the stem.
  Stroke(p, kWhite, 4);
  p.drawArc(10, 6, 12, 10, 180 * 16, -240 * 16);
  p.drawLine(17, 16, 16, 18);
  Fill(p, kWhite);
  p.drawRect(14, 18, 4, 3);
  p.drawRect(14, 23, 4, 4);  // the dot
}

void DrawStop(QPainter& p) {
  p.setPen(QPen(C(kMaroon), 1));
  p.setBrush(C(kRed));
  p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(21, 1), QPoint(30, 10), QPoint(30, 21), QPoint(21, 30),
                          QPoint(10, 30), QPoint(1, 21), QPoint(1, 10)}));
  Stroke(p, kWhite, 1);
  p.drawPolygon(QPolygon({QPoint(11, 3), QPoint(20, 3), QPoint(28, 11), QPoint(28, 20), QPoint(20, 28),
                          QPoint(11, 28), QPoint(3, 20), QPoint(3, 11)}));
  Fill(p, kWhite);
  p.drawRect(7, 13, 18, 6);
}

// The log window's three level lamps, 16 x 16: a disc in the level's colour
// with a dark rim and a white glint.
void DrawLamp(QPainter& p, int colour, int rim) {
  p.setPen(QPen(C(rim), 1));
  p.setBrush(C(colour));
  p.drawEllipse(1, 1, 13, 13);
  Fill(p, kWhite);
  p.drawRect(4, 4, 2, 2);
}

void DrawRedLamp(QPainter& p) { DrawLamp(p, kRed, kMaroon); }
void DrawYellowLamp(QPainter& p) { DrawLamp(p, kYellow, kOlive); }
void DrawGreenLamp(QPainter& p) { DrawLamp(p, kLime, kGreen); }

// ------------------------------------------------------------ the pointer

// The phrase pointer: a text cursor (I-beam) centred on the hot spot
// (15, 15), with a small sheet of text lines beside it.
void DrawPhrasePointer(QPainter& p) {
  // The beam, black with a white outline so that it shows on any ground.
  Fill(p, kWhite);
  p.drawRect(11, 5, 9, 3);
  p.drawRect(14, 7, 3, 17);
  p.drawRect(11, 23, 9, 3);
  Fill(p, kBlack);
  p.drawRect(12, 6, 3, 1);
  p.drawRect(16, 6, 3, 1);
  p.drawRect(15, 7, 1, 17);
  p.drawRect(12, 24, 3, 1);
  p.drawRect(16, 24, 3, 1);
  // The sheet of phrases.
  p.setPen(QPen(C(kBlack), 1));
  p.setBrush(C(kYellow));
  p.drawRect(20, 17, 10, 12);
  Fill(p, kNavy);
  for (int y = 19; y <= 27; y += 2) p.drawRect(22, y, y == 27 ? 4 : 7, 1);
}

// ---------------------------------------------------------- the tool bar

// The first images of the strip; the rest of its 132 places stay empty, in
// the button face colour, for further buttons.
void DrawToolbarImage(QPainter& p, int index) {
  switch (index) {
    case 0:  // new sheet
      p.setPen(C(kBlack));
      p.setBrush(C(kWhite));
      p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
      p.drawLine(10, 1, 10, 4);
      p.drawLine(10, 4, 13, 4);
      break;
    case 1:  // open folder
      p.setPen(C(kBlack));
      p.setBrush(C(kYellow));
      p.drawRect(1, 4, 12, 9);
      p.setBrush(C(kOlive));
      p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(4, 7), QPoint(15, 7), QPoint(12, 13)}));
      break;
    case 2:  // save (a disk)
      p.setPen(C(kBlack));
      p.setBrush(C(kNavy));
      p.drawRect(1, 1, 13, 13);
      p.setBrush(C(kWhite));
      p.drawRect(4, 2, 7, 5);
      p.setBrush(C(kSilver));
      p.drawRect(4, 10, 7, 4);
      break;
    case 3:  // print
      p.setPen(C(kBlack));
      p.setBrush(C(kWhite));
      p.drawRect(4, 1, 7, 5);
      p.setBrush(C(kSilver));
      p.drawRect(1, 6, 13, 6);
      p.setBrush(C(kWhite));
      p.drawRect(4, 11, 7, 3);
      break;
    case 4:  // cut
      p.setPen(QPen(C(kBlack), 1));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(1, 10, 4, 4);
      p.drawEllipse(10, 10, 4, 4);
      p.drawLine(4, 10, 10, 1);
      p.drawLine(11, 10, 5, 1);
      break;
    case 5:  // copy
      p.setPen(C(kBlack));
      p.setBrush(C(kWhite));
      p.drawRect(1, 1, 8, 9);
      p.drawRect(6, 5, 8, 9);
      break;
    case 6:  // paste
      p.setPen(C(kBlack));
      p.setBrush(C(kOlive));
      p.drawRect(2, 2, 10, 12);
      p.setBrush(C(kWhite));
      p.drawRect(7, 6, 7, 8);
      p.setBrush(C(kSilver));
      p.drawRect(5, 1, 4, 2);
      break;
    case 7:  // undo
      p.setPen(QPen(C(kNavy), 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(3, 3, 10, 9, 90 * 16, -200 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(C(kNavy));
      p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(8, 0), QPoint(8, 7)}));
      break;
    case 8:  // find
      p.setPen(QPen(C(kBlack), 2));
      p.setBrush(C(kAqua));
      p.drawEllipse(2, 2, 8, 8);
      p.drawLine(10, 10, 14, 14);
      break;
    case 9:  // help
      p.setPen(QPen(C(kBlue), 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(4, 1, 8, 7, 180 * 16, -250 * 16);
      p.drawLine(8, 8, 8, 10);
      p.setPen(Qt::NoPen);
      p.setBrush(C(kBlue));
      p.drawRect(7, 12, 3, 3);
      break;
    case 10:  // first record
    case 11:  // previous
    case 12:  // next
    case 13: {  // last record
      p.setPen(Qt::NoPen);
      p.setBrush(C(kBlack));
      const bool back = index <= 11;
      if (back) {
        p.drawPolygon(QPolygon({QPoint(12, 3), QPoint(12, 12), QPoint(6, 7)}));
      } else {
        p.drawPolygon(QPolygon({QPoint(4, 3), QPoint(4, 12), QPoint(10, 7)}));
      }
      if (index == 10) p.drawRect(3, 3, 2, 10);
      if (index == 13) p.drawRect(11, 3, 2, 10);
      break;
    }
    case 14:  // add
      p.setPen(Qt::NoPen);
      p.setBrush(C(kGreen));
      p.drawRect(6, 2, 4, 12);
      p.drawRect(2, 6, 12, 4);
      break;
    case 15:  // delete
      p.setPen(QPen(C(kRed), 3));
      p.drawLine(3, 3, 12, 12);
      p.drawLine(12, 3, 3, 12);
      break;
    case 16:  // confirm
      p.setPen(QPen(C(kGreen), 3));
      p.drawLine(2, 8, 6, 12);
      p.drawLine(6, 12, 13, 3);
      break;
    case 17:  // close
      p.setPen(C(kBlack));
      p.setBrush(C(kMaroon));
      p.drawRect(3, 1, 9, 13);
      p.setBrush(C(kYellow));
      p.drawRect(9, 7, 1, 1);
      break;
    default:
      break;
  }
}

QImage Toolbar() {
  constexpr int kImages = 132;
  return Paint(kImages * 16, 16, [](QPainter& p) {
    for (int i = 0; i < kImages; ++i) {
      p.save();
      p.translate(i * 16, 0);
      p.setClipRect(0, 0, 16, 16);
      DrawToolbarImage(p, i);
      p.restore();
    }
  }, C(kSilver));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: draw_pictures <output folder>\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  struct Icon {
    const char* name;
    void (*draw)(QPainter&);
  };
  const Icon icons[] = {{"ICOQV1", DrawQv1},
                        {"ICOQV2", DrawQv2},
                        {"ICOINFORMATION", DrawInformation},
                        {"ICOQUESTIONMARK", DrawQuestionMark},
                        {"ICOSTOP", DrawStop}};
  const Icon lamps[] = {{"ICORED", DrawRedLamp}, {"ICOYELLOW", DrawYellowLamp}, {"ICOGREEN", DrawGreenLamp}};
  bool ok = true;
  for (const Icon& icon : icons)
    ok = Write(out / "icons" / (std::string(icon.name) + ".ico"), IconFile(Paint(32, 32, icon.draw), false)) && ok;
  for (const Icon& lamp : lamps)
    ok = Write(out / "icons" / (std::string(lamp.name) + ".ico"), IconFile(Paint(16, 16, lamp.draw), false)) && ok;
  ok = Write(out / "cursors" / "CURFLOSKEL.cur", IconFile(Paint(32, 32, DrawPhrasePointer), true, 15, 15)) && ok;
  ok = Write(out / "bitmaps" / "BMPTOOLBAR.bmp", BitmapFile(Toolbar())) && ok;
  if (!ok) {
    std::fputs("draw_pictures: cannot write the pictures\n", stderr);
    return 1;
  }
  return 0;
}

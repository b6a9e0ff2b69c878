// Images in PDF documents: placement, the JPEG header reader, the PNG reader
// and the image objects, checked by qpdf and by rendering with poppler.

#include <QColor>
#include <QImage>

#include "platform/runtime/strings.h"
#include "program/output/pdf_images.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using ostest::ReadNative;
using ostest::WriteNative;
using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::QpdfChecks;
using pdftest::Quoted;
using pdftest::RunTool;
using pdftest::TestPdf;
using pdftest::XrefPointsAtObjects;

// Returns v as four bytes, most significant first, the order PNG uses for chunk lengths and IHDR
// sizes; for example, 256 gives the bytes 00 00 01 00.
std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk; the reader does not look at the checksum.
std::string Chunk(const std::string& type, const std::string& data) { return Be32(static_cast<std::uint32_t>(data.size())) + type + data + "CRC!"; }

// The PNG signature is read before any chunk; a file that starts otherwise is refused with "Not a
// PNG file".
const std::string kSignature("\x89PNG\r\n\x1A\n", 8);

// IHDR data is width and height as four big-endian bytes each, then one byte each for bit depth,
// colour type, compression, filter and interlace; the zero defaults pass the reader, and the
// refusal tests set each one to 1 in turn.
std::string Ihdr(std::uint32_t w, std::uint32_t h, int bits, int colorType, int compression = 0, int filter = 0,
                 int interlace = 0) {
  return Chunk("IHDR", Be32(w) + Be32(h) + std::string{static_cast<char>(bits), static_cast<char>(colorType),
                                                       static_cast<char>(compression), static_cast<char>(filter),
                                                       static_cast<char>(interlace)});
}

// A JPEG file's markers up to its frame header, then filler: enough for the
// header reader, which reads nothing past the frame header.
std::string JpegHead(int width, int height, int channels, std::size_t size = 0) {
  // The file starts with the start-of-image marker.
  std::string bytes("\xFF\xD8", 2);
  // The segment length of 7 counts its own two length bytes as well, so the reader must skip by
  // this length to reach the next marker.
  bytes += std::string("\xFF\xE0\x00\x07JFIF", 9);                 // APP0 of 5 bytes
  bytes += std::string("\xFF\xFF\xC0\x00\x11\x08", 6);            // a fill byte, then SOF0
  bytes += {static_cast<char>(height >> 8), static_cast<char>(height), static_cast<char>(width >> 8),
            static_cast<char>(width), static_cast<char>(channels)};
  // The nine bytes fill SOF0 to its declared length 0x11 = 17: two length bytes, precision, four
  // size bytes, channel count and these nine.
  bytes += std::string(9, '\x01');
  // Padding with zeros makes the file exactly size bytes long, which the size-limit test needs; a
  // size of 0, or one smaller than the header, adds nothing.
  if (size > bytes.size()) bytes += std::string(size - bytes.size(), '\0');
  return bytes;
}

class PdfImageTest : public PdfFixture {
 protected:
  // Saves a one-colour image made by Qt and returns its Windows name.
  std::string SaveImage(const std::string& name, QImage image, const char* format) {
    // Qt writes to the native path of the file, while the writer is given the Windows name of the
    // same file.
    EXPECT_TRUE(image.save(QString::fromStdString(Native(name)), format)) << name;
    return Windows(name);
  }
  static QImage Solid(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32) {
    // The image is always filled in RGB32 and converted afterwards, so a grey or indexed request
    // gets Qt's conversion of the fill colour.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return format == QImage::Format_RGB32 ? image : image.convertToFormat(format);
  }
  // Renders the first page at 72 dpi: one pixel per point.
  QImage Render(const std::string& nativePdf) {
    // With -singlefile, pdftoppm renders only the first page and appends just ".png" to the root,
    // which is why the result is read from render.png.
    const auto r = RunTool("pdftoppm -r 72 -png -singlefile " + Quoted(nativePdf) + " " + Quoted(Native("render")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return QImage(QString::fromStdString(Native("render.png")));
  }
};

TEST_F(PdfImageTest, APngAndAJpegPassQpdfAndRenderInTheirColours) {
  const std::string png = SaveImage("red.png", Solid(8, 4, QColor(255, 0, 0)), "PNG");
  const std::string jpg = SaveImage("blue.jpg", Solid(16, 8, QColor(0, 0, 255)), "JPG");
  TestPdf pdf(Windows("images.pdf"));
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  // No height is given, so it follows the 8 x 4 aspect: 50 * 4 / 8 = 25.
  pdf.IMAGE(png, 10, 10, 50);   // 50 x 25 mm
  pdf.IMAGE(jpg, 100, 10, 50);  // 50 x 25 mm
  pdf.PDFOUTPUT("E", Windows("images.pdf"));
  const std::string bytes = ReadNative(Native("images.pdf"));
  EXPECT_TRUE(QpdfChecks(Native("images.pdf")));
  EXPECT_TRUE(XrefPointsAtObjects(bytes));
  // The PNG keeps its deflated data: FlateDecode with PNG predictor 15, three colours for RGB, and
  // Columns equal to the width of 8.
  EXPECT_NE(bytes.find("/Width 8\n/Height 4\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Filter /FlateDecode\n"
                       "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 8 >>\n"),
            std::string::npos);
  // The JPEG is embedded byte for byte, and its Length equals the file's size.
  EXPECT_NE(bytes.find("/Width 16\n/Height 8\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Filter /DCTDecode\n"
                       "/Length " + std::to_string(ReadNative(Native("blue.jpg")).size()) + " >>\nstream\n" +
                       ReadNative(Native("blue.jpg")) + "\nendstream\n"),
            std::string::npos);
  // Objects 2 to 4 belong to the page, so the images become objects 5 and 6 and are named I1 and
  // I2 in the order they were placed.
  EXPECT_NE(bytes.find("/XObject <<\n/I1 5 0 R\n/I2 6 0 R\n>> >> >>"), std::string::npos);

  const QImage page = Render(Native("images.pdf"));
  ASSERT_FALSE(page.isNull());
  // 72 / 25.4 is about 2.8346, so 35 mm maps to pixel 99 and 22 mm to pixel 62.
  const double pt = 72 / 25.4;  // points per millimetre
  // Each sample is the centre of its image: red spans 10 to 60 mm across and 10 to 35 mm down,
  // blue spans 100 to 150 mm, and 80 mm falls in the empty gap between them.
  const QColor red = page.pixelColor(static_cast<int>(35 * pt), static_cast<int>(22 * pt));
  const QColor blue = page.pixelColor(static_cast<int>(125 * pt), static_cast<int>(22 * pt));
  const QColor paper = page.pixelColor(static_cast<int>(80 * pt), static_cast<int>(22 * pt));
  // The wide bounds allow for JPEG loss and rendering.
  EXPECT_TRUE(red.red() > 200 && red.green() < 60 && red.blue() < 60) << red.name().toStdString();
  EXPECT_TRUE(blue.blue() > 200 && blue.red() < 60 && blue.green() < 60) << blue.name().toStdString();
  EXPECT_EQ(paper, QColor(255, 255, 255));
  // Below the images the page is white again: the height kept the aspect.
  EXPECT_EQ(page.pixelColor(static_cast<int>(35 * pt), static_cast<int>(37 * pt)), QColor(255, 255, 255));
}

TEST_F(PdfImageTest, IndexedAndGreyPngsRender) {
  QImage indexed(6, 6, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 160, 0), qRgb(255, 255, 0)});
  // Filling with index 0 paints every pixel in the first palette entry, green 0, 160, 0.
  indexed.fill(0);
  const std::string pal = SaveImage("palette.png", indexed, "PNG");
  const std::string grey = SaveImage("grey.png", Solid(5, 5, QColor(128, 128, 128), QImage::Format_Grayscale8), "PNG");
  const std::string jpg = SaveImage("grey.jpg", Solid(8, 8, QColor(60, 60, 60), QImage::Format_Grayscale8), "JPG");
  TestPdf pdf;
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  pdf.IMAGE(pal, 10, 10, 30);
  pdf.IMAGE(grey, 50, 10, 30);
  pdf.IMAGE(jpg, 90, 10, 30);
  pdf.PDFOUTPUT(Windows("mixed.pdf"));
  const std::string& code = pdf.GETCODE();
  // One page: the indexed image is object 5 with its palette as 6, the grey
  // one object 7 named I2, the JPEG object 8 named I3.
  EXPECT_NE(code.find("5 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Width 6\n/Height 6\n"
                      "/ColorSpace [/Indexed /DeviceRGB 1 6 0 R]\n"),
            std::string::npos);
  // The palette object holds the two entries' RGB triples raw: 2 entries times 3 bytes gives
  // Length 6.
  EXPECT_NE(code.find("6 0 obj\n<< /Length 6 >>\nstream\n" + std::string("\x00\xA0\x00\xFF\xFF\x00", 6) + "\nendstream\n"),
            std::string::npos);
  EXPECT_NE(code.find("7 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Width 5\n/Height 5\n/ColorSpace /DeviceGray\n"),
            std::string::npos);
  EXPECT_NE(code.find("8 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Width 8\n/Height 8\n/ColorSpace /DeviceGray\n"),
            std::string::npos);
  // Image names count images, not objects: the grey image is I2 but object 7, because the palette
  // took object 6.
  EXPECT_NE(code.find("/I1 5 0 R\n/I2 7 0 R\n/I3 8 0 R\n"), std::string::npos);
  EXPECT_TRUE(QpdfChecks(Native("mixed.pdf")));

  const QImage page = Render(Native("mixed.pdf"));
  ASSERT_FALSE(page.isNull());
  const double pt = 72 / 25.4;
  // The PNG colours must match exactly, since PNG is lossless; the JPEG sample only has to come
  // within 8 of 60.
  EXPECT_EQ(page.pixelColor(static_cast<int>(25 * pt), static_cast<int>(25 * pt)), QColor(0, 160, 0));
  EXPECT_EQ(page.pixelColor(static_cast<int>(65 * pt), static_cast<int>(25 * pt)), QColor(128, 128, 128));
  const QColor jpeg = page.pixelColor(static_cast<int>(105 * pt), static_cast<int>(25 * pt));
  EXPECT_NEAR(jpeg.red(), 60, 8);
}

TEST_F(PdfImageTest, PlacementLineAndReuseOfAnImage) {
  // Only the header is written; the writer takes 300 x 150 and three channels from the frame
  // header.
  WriteNative(Native("logo.JPG"), JpegHead(300, 150, 3));
  // Relative image names are resolved against the last argument, as the check on the image key
  // below shows.
  TestPdf pdf("", "P", "mm", "", ostest::Win(dir.path()) + "\\");
  pdf.PDFADDPAGE();
  // The page set-up already written is skipped, so only the placement lines are compared.
  const std::size_t start = pdf.GETCODE().size();
  // The ordinate is the negated bottom edge: -(20 + 25) = -45.
  pdf.IMAGE("logo.JPG", 10, 20, 50, 25);
  // The second placement still works and uses I1, so a known image is found by its key regardless
  // of case, and the "png" type is not consulted for it.
  std::remove(Native("logo.JPG").c_str());  // placed again without reading the file
  pdf.IMAGE("LOGO.jpg", 10, 20, 50, 0, "png");
  // The height follows the aspect, 20.5 * 150 / 300 = 10.25, and the ordinate is -(-30 + 10.25) =
  // 19.75.
  pdf.IMAGE("logo.jpg", -5, -30, 20.5);
  EXPECT_EQ(Lines(pdf.GETCODE().substr(start)),
            (std::vector<std::string>{"q 50 0 0 25 10 -45 cm /I1 Do Q", "q 50 0 0 25 10 -45 cm /I1 Do Q",
                                      "q 20.5 0 0 10.25 -5 19.75 cm /I1 Do Q"}));
  ASSERT_EQ(pdf.State().AIMAGES_.size(), 1u);
  const quorvell::PdfImage& image = pdf.State().AIMAGES_[0];
  // The key is the full path upper-cased, as it was first spelled.
  EXPECT_EQ(image.key, platform::runtime::Upper(ostest::Win(dir.path()) + "\\logo.JPG"));
  EXPECT_EQ(image.width, 300);
  EXPECT_EQ(image.height, 150);
  EXPECT_EQ(image.colorSpace, "DeviceRGB");
  EXPECT_EQ(image.number, 1);
  // FINDIMAGE_ returns the image number whatever the case of the name, and 0 for a name it has not
  // seen; another extension makes another key.
  EXPECT_EQ(pdf.FINDIMAGE_(ostest::Win(dir.path()) + "\\logo.jpg"), 1);
  EXPECT_EQ(pdf.FINDIMAGE_(ostest::Win(dir.path()) + "\\logo.png"), 0);
  EXPECT_FALSE(pdf.State().HTARGETFILE_.has_value());
}

TEST_F(PdfImageTest, TypesAndNamesThatAreRefused) {
  struct Case {
    std::string name;
    std::string type;
    std::string message;
  };
  // The file exists, so in the cases that name bild it is the type alone that decides.
  WriteNative(Native("bild"), "x");
  // The extension is taken after the last point of the whole path, folder part included, so this
  // name yields "0\bild".
  const std::string dotted = Windows("v1.0\\bild");
  const Case cases[] = {
      {Windows("bild"), "", "Image file has no extension and no type was specified: " + Native("bild")},
      {Windows("bild.gif"), "", "Unsupported image file type: gif"},
      {Windows("bild"), "Tiff", "Unsupported image file type: Tiff"},
      {dotted, "", "Unsupported image file type: 0\\bild"},
      // The messages name the files as the user spells them.
      {Windows("fehlt.jpg"), "", "Missing or incorrect image file: " + Native("fehlt.jpg")},
      {Windows("bild"), "JPEG", "Missing or incorrect image file: " + Native("bild")},
      {Windows("fehlt.png"), "", "Cant open image file: " + Native("fehlt.png")},
  };
  for (const Case& c : cases) {
    TestPdf pdf;
    pdf.PDFADDPAGE();
    // A fresh writer is used per case, so an earlier break leaves no state behind.
    EXPECT_TRUE(Breaks([&] { pdf.IMAGE(c.name, 0, 0, 10, 0, c.type); })) << c.message;
    EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: " + c.message);
  }
}

TEST_F(PdfImageTest, JpegHeaderAndSizeLimit) {
  struct Case {
    int channels;
    const char* colorSpace;
  };
  // A channel count of 2 is also written as DeviceGray.
  for (const Case& c : {Case{1, "DeviceGray"}, Case{3, "DeviceRGB"}, Case{4, "DeviceCMYK"}, Case{2, "DeviceGray"}}) {
    WriteNative(Native("c.jpg"), JpegHead(640, 480, c.channels));
    quorvell::JpegHeader header;
    ASSERT_TRUE(quorvell::MDGETJPEGINFO(Windows("c.jpg"), header));
    EXPECT_EQ(header.width, 640);
    EXPECT_EQ(header.height, 480);
    EXPECT_EQ(header.channels, c.channels);
    TestPdf pdf;
    pdf.IMAGE(Windows("c.jpg"), 0, 0, 10);
    EXPECT_EQ(pdf.State().AIMAGES_[0].colorSpace, c.colorSpace);
    EXPECT_EQ(pdf.State().AIMAGES_[0].bitsPerComponent, 8);
    EXPECT_EQ(pdf.State().AIMAGES_[0].filter, "DCTDecode");
    // The image data is the whole file, unchanged.
    EXPECT_EQ(pdf.State().AIMAGES_[0].data, ReadNative(Native("c.jpg")));
  }

  // Exactly 65000 bytes is still accepted; one byte more is refused with a message.
  WriteNative(Native("max.jpg"), JpegHead(10, 10, 3, 65000));
  TestPdf pdf;
  pdf.IMAGE(Windows("max.jpg"), 0, 0, 10);
  EXPECT_EQ(pdf.State().AIMAGES_[0].data.size(), 65000u);
  WriteNative(Native("big.jpg"), JpegHead(10, 10, 3, 65001));
  EXPECT_TRUE(Breaks([&] { pdf.IMAGE(Windows("big.jpg"), 0, 0, 10); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Jpeg file is too large: " + Native("big.jpg"));

  // No frame header before the scan data, or a truncated header: no JPEG.
  quorvell::JpegHeader header;
  // The scan marker comes before any frame header, so no size can be read.
  WriteNative(Native("scan.jpg"), std::string("\xFF\xD8\xFF\xDA\x00\x02", 6));
  EXPECT_FALSE(quorvell::MDGETJPEGINFO(Windows("scan.jpg"), header));
  // Cutting the file to 15 bytes ends it inside the fill and SOF0 bytes (offsets 11 to 16),
  // halfway through the segment length.
  WriteNative(Native("cut.jpg"), JpegHead(10, 10, 3).substr(0, 15));
  EXPECT_FALSE(quorvell::MDGETJPEGINFO(Windows("cut.jpg"), header));
}

TEST_F(PdfImageTest, ReadingBigEndianNumbers) {
  // The bytes are 00 00 01 00, giving 256; four FF bytes, giving the largest 32-bit value; then
  // only 01 02 before the end.
  WriteNative(Native("n.bin"), std::string("\x00\x00\x01\x00\xFF\xFF\xFF\xFF\x01\x02", 10));
  auto file = platform::os::File::Open(Windows("n.bin"), platform::os::Access::kRead);
  ASSERT_TRUE(file);
  quorvell::PdfScratchFile in{std::move(*file), 0};
  TestPdf pdf;
  EXPECT_EQ(pdf.FREADINT_(in), 256u);
  EXPECT_EQ(pdf.FREADINT_(in), 4294967295u);
  // The two missing bytes are read as zeros, so 01 02 becomes 0x01020000.
  EXPECT_EQ(pdf.FREADINT_(in), 0x01020000u);  // the file ends after two bytes
  EXPECT_EQ(pdf.FREADINT_(in), 0u);
}

TEST_F(PdfImageTest, PngChunksMakeTheImageRecord) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string colorSpace;
    int bits;
    std::string parms;
    std::string palette;
    std::string mask;
    std::string data;
  };
  // grey: the IDAT data "abc", "de" and "f" is joined across the tEXt chunk into "abcdef", and the
  // tRNS value 0x0080 becomes the mask "128 128 ". rgb: each of the three 16-bit tRNS values is
  // written twice. pal: the index of the alpha-0 entry, 2, is written twice. opaque: an all-FF
  // tRNS gives no mask, and a missing IEND is accepted.
  const Case cases[] = {
      {"grey.png",
       kSignature + Ihdr(7, 3, 8, 0) + Chunk("tRNS", std::string("\x00\x80", 2)) + Chunk("IDAT", "abc") +
           Chunk("tEXt", "Comment\0x") + Chunk("IDAT", "de") + Chunk("IDAT", "f") + Chunk("IEND", ""),
       "DeviceGray", 8, "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns 7 >>", "", "128 128 ",
       "abcdef"},
      {"rgb.png", kSignature + Ihdr(2, 2, 8, 2) + Chunk("tRNS", std::string("\x00\x01\x01\x00\x00\xFF", 6)) +
                      Chunk("IDAT", "xyz") + Chunk("IEND", ""),
       "DeviceRGB", 8, "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 2 >>", "",
       "1 1 256 256 255 255", "xyz"},
      {"pal.png", kSignature + Ihdr(4, 1, 2, 3) + Chunk("PLTE", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)) +
                      Chunk("tRNS", std::string("\xFF\xFF\x00", 3)) + Chunk("IDAT", "p") + Chunk("IEND", ""),
       "Indexed", 2, "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 2 /Columns 4 >>",
       std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), "2 2 ", "p"},
      {"opaque.png", kSignature + Ihdr(4, 1, 1, 3) + Chunk("PLTE", "abc") + Chunk("tRNS", "\xFF") + Chunk("IDAT", "q"),
       "Indexed", 1, "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 1 /Columns 4 >>", "abc", "", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteNative(Native(c.name), c.bytes);
    TestPdf pdf;
    pdf.IMAGE(Windows(c.name), 0, 0, 10);
    ASSERT_EQ(pdf.State().AIMAGES_.size(), 1u);
    const quorvell::PdfImage& image = pdf.State().AIMAGES_[0];
    EXPECT_EQ(image.colorSpace, c.colorSpace);
    EXPECT_EQ(image.bitsPerComponent, c.bits);
    EXPECT_EQ(image.filter, "FlateDecode");
    EXPECT_EQ(image.decodeParms, c.parms);
    EXPECT_EQ(image.palette, c.palette);
    EXPECT_EQ(image.mask, c.mask);
    EXPECT_EQ(image.data, c.data);
    EXPECT_FALSE(pdf.State().HTARGETFILE_.has_value());
    // After reading, the PNG is no longer held open and no target handle remains.
    EXPECT_FALSE(HeldOpen(Native(c.name)));
  }
}

TEST_F(PdfImageTest, DamagedOrUnsupportedPngsAreRefused) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // A valid image-data tail, shared by the cases that fail in IHDR or its checks.
  const std::string idat = Chunk("IDAT", "z") + Chunk("IEND", "");
  // Each case trips one check: a wrong signature, IDAT before IHDR, 16-bit depth, colour types 4
  // and 6 with alpha, a nonzero compression, filter or interlace byte, palette type without PLTE,
  // and three chunk lengths that run past the end of the file.
  const Case cases[] = {
      {"GIF89a..", "Not a PNG file: "},
      {kSignature + Chunk("IDAT", "z"), "Incorrect PNG file: "},
      {kSignature + Ihdr(1, 1, 16, 2) + idat, "16-bit depth not supported: "},
      {kSignature + Ihdr(1, 1, 8, 4) + idat, "Alpha channel not supported: "},
      {kSignature + Ihdr(1, 1, 8, 6) + idat, "Alpha channel not supported: "},
      {kSignature + Ihdr(1, 1, 8, 0, 1) + idat, "Unknown compression method: "},
      {kSignature + Ihdr(1, 1, 8, 0, 0, 1) + idat, "Unknown filter method: "},
      {kSignature + Ihdr(1, 1, 8, 0, 0, 0, 1) + idat, "Interlacing not supported: "},
      {kSignature + Ihdr(1, 1, 8, 3) + idat, "Missing palette in: "},
      // A chunk length beyond the end of the file.
      {kSignature + Ihdr(1, 1, 8, 0) + Be32(0x7FFFFFF0) + "IDAT" + "short", "Incorrect PNG file: "},
      {kSignature + Ihdr(1, 1, 8, 0) + Be32(0xFFFFFFFF) + "tEXt", "Incorrect PNG file: "},
      {kSignature + Ihdr(1, 1, 8, 0) + Be32(6) + "IDAT" + "12345", "Incorrect PNG file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteNative(Native("bad.png"), c.bytes);
    TestPdf pdf;
    EXPECT_TRUE(Breaks([&] { pdf.IMAGE(Windows("bad.png"), 0, 0, 10); }));
    EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: " + c.message + Native("bad.png"));
    // The clean-up closes the image file the break left open.
    pdf.DESTROY();
    EXPECT_FALSE(HeldOpen(Native("bad.png")));
  }
}

TEST_F(PdfImageTest, AFileEndingEarlyEndsTheChunks) {
  // Without IEND, the reader stops collecting chunks at the end of the file and keeps the data
  // read so far.
  WriteNative(Native("short.png"), kSignature + Ihdr(3, 1, 8, 0) + Chunk("IDAT", "ab"));
  TestPdf pdf;
  pdf.IMAGE(Windows("short.png"), 0, 0, 10);
  EXPECT_EQ(pdf.State().AIMAGES_[0].data, "ab");
}

TEST_F(PdfImageTest, StreamDataIsWrittenWhateverItHolds) {
  // A palette of one dark grey entry is three blanks: written all the same,
  // so that the stream keeps the length its dictionary gives.
  WriteNative(Native("blank.png"), kSignature + Ihdr(1, 1, 8, 3) + Chunk("PLTE", "   ") +
                                       Chunk("IDAT", std::string("\x78\x9C\x63\x60\x00\x00\x00\x02\x00\x01", 10)) +
                                       Chunk("IEND", ""));
  TestPdf pdf;
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  pdf.IMAGE(Windows("blank.png"), 10, 10, 10);
  pdf.PDFOUTPUT(Windows("blank.pdf"));
  // Three spaces would be dropped as a blank line by PUTOUT_, yet they appear here with Length 3.
  EXPECT_NE(pdf.GETCODE().find("<< /Length 3 >>\nstream\n   \nendstream\n"), std::string::npos);
  EXPECT_TRUE(QpdfChecks(Native("blank.pdf")));
  // The stream bytes count toward the offsets, so every cross-reference entry must still land on
  // its object.
  EXPECT_TRUE(XrefPointsAtObjects(pdf.GETCODE()));
}

}  // namespace

// Images of the PDF writer: placing an image file, the JPEG header reader
// and the PNG reader. A JPEG is embedded whole (DCTDecode); of a PNG the
// compressed IDAT data is embedded unchanged (FlateDecode) with the
// predictor parameters that undo the PNG row filters.

#include "program/output/pdf_images.h"

#include <array>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "program/output/pdf_objects.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr std::uint64_t kMaxJpegSize = 65000;

// Reads `count` bytes at the offset; false when the file has fewer.
bool ReadExactly(os::File& file, std::uint64_t offset, std::span<unsigned char> into) {
  auto read = file.ReadAt(offset, {reinterpret_cast<char*>(into.data()), into.size()});
  return read && *read == into.size();
}

bool IsFrameMarker(unsigned char marker) {
  // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool MDGETJPEGINFO(std::string_view fileName, JpegHeader& header) {
  auto opened = os::File::Open(fileName, os::Access::kRead);
  if (!opened) return false;
  os::File& file = *opened;
  std::array<unsigned char, 2> soi{};
  if (!ReadExactly(file, 0, soi) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  std::uint64_t pos = 2;
  for (;;) {
    std::array<unsigned char, 1> byte{};
    if (!ReadExactly(file, pos, byte) || byte[0] != 0xFF) return false;
    // Any number of fill bytes may precede the marker code.
    do {
      ++pos;
      if (!ReadExactly(file, pos, byte)) return false;
    } while (byte[0] == 0xFF);
    const unsigned char marker = byte[0];
    ++pos;
    // Markers without a segment.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    // End of image or start of scan before any frame: no frame header.
    if (marker == 0xD9 || marker == 0xDA) return false;
    std::array<unsigned char, 2> len{};
    if (!ReadExactly(file, pos, len)) return false;
    const unsigned length = static_cast<unsigned>(len[0]) << 8 | len[1];
    if (length < 2) return false;
    if (IsFrameMarker(marker)) {
      std::array<unsigned char, 6> frame{};  // precision, height, width, components
      if (length < 8 || !ReadExactly(file, pos + 2, frame)) return false;
      header.height = static_cast<std::int64_t>(frame[1]) << 8 | frame[2];
      header.width = static_cast<std::int64_t>(frame[3]) << 8 | frame[4];
      header.channels = frame[5];
      return true;
    }
    pos += length;
  }
}

int QVPDF::FINDIMAGE_(std::string_view fileName) const {
  const std::string key = rt::Upper(fileName);
  for (std::size_t i = 0; i < AIMAGES_.size(); ++i)
    if (AIMAGES_[i].key == key) return static_cast<int>(i) + 1;
  return 0;
}

std::uint32_t QVPDF::FREADINT_(PdfScratchFile& file) {
  std::array<char, 4> bytes{};
  auto read = file.file.ReadAt(file.position, bytes);
  const std::size_t got = read ? *read : 0;
  file.position += got;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | (i < got ? static_cast<unsigned char>(bytes[i]) : 0u);
  return value;
}

std::string QVPDF::ReadScratch_(PdfScratchFile& file, std::uint64_t count) {
  std::string bytes(count, '\0');
  auto read = file.file.ReadAt(file.position, bytes);
  const std::size_t got = read ? *read : 0;
  bytes.resize(got);
  file.position += got;
  return bytes;
}

QVPDF& QVPDF::IMAGE(std::string fileName, double x, double y, double w, double h, std::string type) {
  if (fileName.find('\\') == std::string::npos) fileName = CIMAGEPATH_ + fileName;
  int n = FINDIMAGE_(fileName);
  if (n == 0) {
    if (type.empty()) {
      const std::size_t dot = fileName.find('.');
      if (dot == std::string::npos)
        ERRORMSG("Image file has no extension and no type was specified: " + os::DisplayPath(fileName));
      type = fileName.substr(dot + 1);
    }
    PdfImage entry;
    entry.key = rt::Upper(fileName);
    AIMAGES_.push_back(std::move(entry));
    n = static_cast<int>(AIMAGES_.size());
    const std::string lowered = rt::Lower(type);
    if (lowered == "jpg" || lowered == "jpeg") {
      PARSEJPG_(fileName, n);
    } else if (lowered == "png") {
      PARSEPNG_(fileName, n);
    } else {
      ERRORMSG("Unsupported image file type: " + type);
    }
    AIMAGES_[static_cast<std::size_t>(n) - 1].number = n;
  }
  const PdfImage& image = AIMAGES_[static_cast<std::size_t>(n) - 1];
  if (h == 0 && image.width != 0) h = rt::Round(w * static_cast<double>(image.height) / static_cast<double>(image.width), 2);
  PUTOUT_("q " + FMTREAL_(w, 5) + " 0 0 " + FMTREAL_(h, 5) + " " + FMTREAL_(x, 5) + " " + PdfNegated(y + h, 5) +
          " cm /I" + std::to_string(n) + " Do Q");
  return *this;
}

void QVPDF::PARSEJPG_(const std::string& fileName, int n) {
  JpegHeader header;
  if (!MDGETJPEGINFO(fileName, header)) ERRORMSG("Missing or incorrect image file: " + os::DisplayPath(fileName));
  const char* colorSpace = header.channels == 3 ? "DeviceRGB" : header.channels == 4 ? "DeviceCMYK" : "DeviceGray";

  auto opened = os::File::Open(fileName, os::Access::kRead);
  if (!opened) ERRORMSG("Error opening file: " + os::DisplayPath(fileName));
  HTARGETFILE_.emplace(PdfScratchFile{std::move(*opened), 0});
  auto size = HTARGETFILE_->file.Size();
  if (!size) ERRORMSG("Error opening file: " + os::DisplayPath(fileName));
  if (*size > kMaxJpegSize) ERRORMSG("Jpeg file is too large: " + os::DisplayPath(fileName));
  std::string data = ReadScratch_(*HTARGETFILE_, *size);
  HTARGETFILE_.reset();
  if (data.size() != *size) ERRORMSG("Missing or incorrect image file: " + os::DisplayPath(fileName));

  PdfImage& image = AIMAGES_[static_cast<std::size_t>(n) - 1];
  image.width = header.width;
  image.height = header.height;
  image.colorSpace = colorSpace;
  image.bitsPerComponent = 8;
  image.filter = "DCTDecode";
  image.data = std::move(data);
  image.decodeParms.clear();
  image.palette.clear();
  image.mask.clear();
}

void QVPDF::PARSEPNG_(const std::string& fileName, int n) {
  auto opened = os::File::Open(fileName, os::Access::kRead);
  if (!opened) ERRORMSG("Cant open image file: " + os::DisplayPath(fileName));
  HTARGETFILE_.emplace(PdfScratchFile{std::move(*opened), 0});
  PdfScratchFile& in = *HTARGETFILE_;
  auto size = in.file.Size();
  const std::uint64_t fileSize = size ? *size : 0;
  auto byte = [&] {
    const std::string b = ReadScratch_(in, 1);
    return b.empty() ? 0 : static_cast<unsigned char>(b[0]);
  };

  if (ReadScratch_(in, 8) != std::string("\x89PNG\r\n\x1A\n", 8))
    ERRORMSG("Not a PNG file: " + os::DisplayPath(fileName));
  in.position += 4;
  if (ReadScratch_(in, 4) != "IHDR") ERRORMSG("Incorrect PNG file: " + os::DisplayPath(fileName));
  const std::uint32_t width = FREADINT_(in);
  const std::uint32_t height = FREADINT_(in);
  const int bits = byte();
  if (bits > 8) ERRORMSG("16-bit depth not supported: " + os::DisplayPath(fileName));
  const int colorType = byte();
  std::string colorSpace;
  if (colorType == 0) {
    colorSpace = "DeviceGray";
  } else if (colorType == 2) {
    colorSpace = "DeviceRGB";
  } else if (colorType == 3) {
    colorSpace = "Indexed";
  } else {
    ERRORMSG("Alpha channel not supported: " + os::DisplayPath(fileName));
  }
  if (byte() != 0) ERRORMSG("Unknown compression method: " + os::DisplayPath(fileName));
  if (byte() != 0) ERRORMSG("Unknown filter method: " + os::DisplayPath(fileName));
  if (byte() != 0) ERRORMSG("Interlacing not supported: " + os::DisplayPath(fileName));
  in.position += 4;
  const std::string parms = "/DecodeParms << /Predictor 15 /Colors " + std::string(colorType == 2 ? "3" : "1") +
                            " /BitsPerComponent " + std::to_string(bits) + " /Columns " + std::to_string(width) +
                            " >>";

  std::string palette;
  std::string mask;
  std::string data;
  for (;;) {
    const std::uint32_t length = FREADINT_(in);
    const std::string type = ReadScratch_(in, 4);
    // A length read from the file never reaches past its end.
    const std::uint64_t left = in.position < fileSize ? fileSize - in.position : 0;
    if (length > left) ERRORMSG("Incorrect PNG file: " + os::DisplayPath(fileName));
    if (type == "PLTE") {
      palette = ReadScratch_(in, length);
      in.position += 4;
    } else if (type == "tRNS") {
      const std::string t = ReadScratch_(in, length);
      auto at = [&t](std::size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
      auto sample = [&at](std::size_t i) { return std::to_string(at(i) << 8 | at(i + 1)); };
      if (colorType == 0) {
        const std::string v = sample(0);
        mask = v + " " + v + " ";
      } else if (colorType == 2) {
        const std::string r = sample(0), g = sample(2), b = sample(4);
        mask = r + " " + r + " " + g + " " + g + " " + b + " " + b;
      } else {
        const std::size_t zero = t.find('\0');
        if (zero != std::string::npos) mask = std::to_string(zero) + " " + std::to_string(zero) + " ";
      }
      in.position += 4;
    } else if (type == "IDAT") {
      data += ReadScratch_(in, length);
      in.position += 4;
    } else if (type == "IEND") {
      break;
    } else {
      in.position += static_cast<std::uint64_t>(length) + 4;
    }
    if (length == 0) break;
  }
  HTARGETFILE_.reset();
  if (colorType == 3 && palette.empty()) ERRORMSG("Missing palette in: " + os::DisplayPath(fileName));

  PdfImage& image = AIMAGES_[static_cast<std::size_t>(n) - 1];
  image.width = width;
  image.height = height;
  image.colorSpace = colorSpace;
  image.bitsPerComponent = bits;
  image.filter = "FlateDecode";
  image.decodeParms = parms;
  image.palette = std::move(palette);
  image.mask = std::move(mask);
  image.data = std::move(data);
}

}  // namespace quorvell

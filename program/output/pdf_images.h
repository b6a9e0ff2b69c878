#pragma once
// Reading the images the PDF writer places: the size and colour channels
// from a JPEG file's header (the image itself is embedded unchanged).

#include <cstdint>
#include <string_view>

namespace quorvell {

struct JpegHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int channels = 0;  // colour components of the frame
};

// Reads the markers of a JPEG file up to its first frame header and takes
// the image's width, height and number of colour channels from it. False
// when the file cannot be read or is no JPEG with a frame header before its
// scan data.
bool MDGETJPEGINFO(std::string_view fileName, JpegHeader& header);

}  // namespace quorvell

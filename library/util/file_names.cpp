/*
 * Splits path texts with string_view searches alone. FromDrive first cuts off whatever precedes
 * the drive letter. NamePart then takes what follows the last slash or backslash, and the public
 * splitters cut that name at its last dot, or the folder at its last backslash. FileSizeString
 * formats a byte count and ValidFName checks a bare name.
 */
#include "library/util/file_names.h"

#include <cmath>

#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace rt = platform::runtime;

// The path from its drive letter on.
std::string_view FromDrive(std::string_view path) {
  const std::size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return path;
  // For "x\C:\a\b.txt" the colon is at 3, so the text restarts at "C:\a\b.txt".
  return path.substr(colon - 1);
}

std::string_view NamePart(std::string_view path) {
  const std::string_view from = FromDrive(path);
  const std::size_t slash = from.find_last_of("\\/");
  return slash == std::string_view::npos ? from : from.substr(slash + 1);
}

}  // namespace

std::string QVFName(std::string_view path) { return std::string(NamePart(path)); }

std::string QVPath(std::string_view path) {
  const std::string_view from = FromDrive(path);
  const std::size_t backslash = from.rfind('\\');
  return backslash == std::string_view::npos ? std::string() : std::string(from.substr(0, backslash + 1));
}

std::string QVHFName(std::string_view path) {
  const std::string_view name = NamePart(path);
  const std::size_t dot = name.rfind('.');
  // The last dot counts: "C:\a\b.tar.gz" gives "b.tar" here and "gz" from QVHFExt.
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string QVHFExt(std::string_view path) {
  const std::string_view name = NamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string CheckPath(std::string_view folder) {
  std::string result = rt::AllTrim(folder);
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

std::string FileSizeString(const rt::Value& size, bool trim) {
  if (size.IsString()) return size.AsString();
  const double bytes = size.AsNumber();
  std::string text;
  if (bytes < 1024) {
    text = rt::Str(rt::Value(bytes), 7, 0);
  } else if (bytes < 10485760) {
    // Kilobytes are cut, not rounded: 5000 bytes gives 4KB, and 10485760 bytes (10 MB) is the
    // first count shown in MB.
    text = rt::Str(rt::Value(std::trunc(bytes / 1024)), 5, 0) + "KB";
  } else {
    text = rt::Str(rt::Value(std::trunc(bytes / 1048576)), 5, 0) + "MB";
  }
  return trim ? rt::AllTrim(text) : text;
}

bool ValidFName(std::string_view text) {
  if (text.empty() || text.size() >= 100) return false;
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                         c == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace tessaral

#include "platform/os/private_profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

// White space that surrounds names and values (a stray CR of a line that
// ended in CR CR LF included).
constexpr std::string_view kSpace = " \t\r\v\f";
constexpr std::string_view kNewLine = "\r\n";

bool IsSpace(char c) { return kSpace.find(c) != std::string_view::npos; }

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool SameName(std::string_view a, const std::string& upperB) {
  return a.size() == upperB.size() && rt::Upper(a) == upperB;
}

// ---------------------------------------------------------------------------
// The file as lines.

enum class LineKind { kBlank, kComment, kSection, kEntry, kOther };

struct Line {
  std::size_t begin = 0;  // first byte
  std::size_t end = 0;    // after the content, before the line end
  std::size_t next = 0;   // after the line end
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // an entry's value, trimmed, quotes kept
};

class Profile {
 public:
  explicit Profile(std::string text) : text_(std::move(text)) { Split(); }
  // The lines point into the text.
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  const std::string& text() const { return text_; }
  const std::vector<Line>& lines() const { return lines_; }

  // The header line of the first section of that name; npos when missing.
  std::size_t FindSection(std::string_view name) const {
    const std::string wanted = rt::Upper(TrimSpace(name));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].kind == LineKind::kSection && SameName(lines_[i].name, wanted)) return i;
    }
    return npos;
  }

  // The line after the section's last line: the next header or the end.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::kSection) ++i;
    return i;
  }

  std::size_t FindKey(std::size_t header, std::string_view key) const {
    const std::string wanted = rt::Upper(TrimSpace(key));
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      if (lines_[i].kind == LineKind::kEntry && SameName(lines_[i].name, wanted)) return i;
    }
    return npos;
  }

  // Names in file order, each once (the first spelling).
  std::vector<std::string> SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
      if (line.kind == LineKind::kSection) AddOnce(names, line.name);
    }
    return names;
  }

  std::vector<std::string> KeyNames(std::size_t header) const {
    std::vector<std::string> names;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      if (lines_[i].kind == LineKind::kEntry) AddOnce(names, lines_[i].name);
    }
    return names;
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  // An empty name would end the list early: "[]" is not listed.
  static void AddOnce(std::vector<std::string>& names, std::string_view name) {
    if (name.empty()) return;
    const std::string upper = rt::Upper(name);
    for (const auto& known : names) {
      if (SameName(known, upper)) return;
    }
    names.emplace_back(name);
  }

  void Split() {
    std::size_t at = 0;
    while (at < text_.size()) {
      Line line;
      line.begin = at;
      std::size_t lf = text_.find('\n', at);
      if (lf == std::string::npos) {
        line.end = line.next = text_.size();
      } else {
        line.next = lf + 1;
        line.end = lf > at && text_[lf - 1] == '\r' ? lf - 1 : lf;
      }
      Classify(line);
      lines_.push_back(line);
      at = line.next;
    }
  }

  void Classify(Line& line) const {
    const std::string_view content = TrimSpace(std::string_view(text_).substr(line.begin, line.end - line.begin));
    if (content.empty()) {
      line.kind = LineKind::kBlank;
    } else if (content.front() == ';') {
      line.kind = LineKind::kComment;
    } else if (content.front() == '[' && content.find(']') != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = TrimSpace(content.substr(1, content.rfind(']') - 1));
    } else if (auto eq = content.find('='); eq != std::string_view::npos && !TrimSpace(content.substr(0, eq)).empty()) {
      line.kind = LineKind::kEntry;
      line.name = TrimSpace(content.substr(0, eq));
      line.value = TrimSpace(content.substr(eq + 1));
    } else {
      line.kind = LineKind::kOther;
    }
  }

  std::string text_;
  std::vector<Line> lines_;
};

// ---------------------------------------------------------------------------
// Locking around each access.

// Takes the lock, waiting through the clock's sleep for at most
// kProfileLockWaitMs in all. Any failure other than a conflict (a file
// system without locks) lets the caller go on without the lock, as the
// profile functions never fail for want of one.
Status TakeLock(File& file, LockKind kind) {
  std::uint32_t waited = 0;
  std::uint32_t pause = 1;
  for (;;) {
    Status status = file.Lock(kProfileLockOffset, 1, kind);
    if (status.ok() || status.code() != ErrorCode::kLockViolation) return {};
    if (waited >= kProfileLockWaitMs) return status;
    const std::uint32_t step = std::min(pause, kProfileLockWaitMs - waited);
    rt::SleepMilliseconds(step);
    waited += step;
    pause = std::min<std::uint32_t>(pause * 2, 16);
  }
}

Result<std::string> ReadAll(File& file) {
  auto size = file.Size();
  if (!size) return size.status();
  std::string content(static_cast<std::size_t>(*size), '\0');
  auto read = file.ReadAt(0, content);
  if (!read) return read.status();
  content.resize(*read);
  return content;
}

// The file's content under a shared lock; empty when it cannot be read.
std::string ReadProfile(std::string_view fileName) {
  auto file = File::Open(fileName, Access::kRead);
  if (!file) return {};
  (void)TakeLock(*file, LockKind::kShared);  // after the wait: read all the same
  auto content = ReadAll(*file);
  return content ? std::move(*content) : std::string();
}

// Opens the file for a change, creating it only when asked to, without ever
// emptying an existing one (another process may create it meanwhile).
Result<File> OpenForChange(std::string_view fileName, bool create) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto file = File::Open(fileName, Access::kReadWrite);
    if (file || file.status().code() != ErrorCode::kFileNotFound || !create) return file;
    auto created = File::Create(fileName, Creation::kNew);
    if (created || created.status().code() != ErrorCode::kFileExists) return created;
  }
  return File::Open(fileName, Access::kReadWrite);
}

// A change: the new content of the file, or nullopt to leave it as it is.
using Change = std::optional<std::string> (*)(const Profile&, std::string_view, std::string_view, std::string_view);

// Writes the new content over the old in place (the lock sits on this very
// file, so it cannot be replaced by another). The order keeps the file
// whole whatever stops on the way:
//   1. a longer content first reserves its room with blanks at the end: a
//      full disk fails here, before any byte of the old content changed
//      (and the blanks are taken off again); blanks at the end of a file
//      read as nothing;
//   2. one write puts the changed part in place, padded with blanks to the
//      old length when the content shrinks;
//   3. the file is cut to the new length.
// A process that stops between the steps leaves the content with blanks
// after it, never a cut one.
Status Rewrite(File& file, const std::string& before, const std::string& after) {
  const std::size_t limit = std::min(before.size(), after.size());
  std::size_t same = 0;
  while (same < limit && before[same] == after[same]) ++same;
  if (after.size() > before.size()) {
    if (Status reserved = file.WriteAt(before.size(), std::string(after.size() - before.size(), ' ')); !reserved) {
      (void)file.Truncate(before.size());
      return reserved;
    }
  }
  std::string changed = after.substr(same);
  if (after.size() < before.size()) changed.append(before.size() - after.size(), ' ');
  if (!changed.empty()) {
    if (Status status = file.WriteAt(same, changed); !status) return status;
  }
  if (after.size() < before.size()) return file.Truncate(after.size());
  return {};
}

// ---------------------------------------------------------------------------
// The three changes.

// A line inserted after line `after` (npos: at the start of the file).
std::string InsertAfter(const Profile& profile, std::size_t after, std::string_view newLines) {
  const std::string& text = profile.text();
  std::string out;
  if (after == Profile::npos) return std::string(newLines) + text;
  const Line& line = profile.lines()[after];
  out.assign(text, 0, line.next);
  if (line.next == line.end) out += kNewLine;  // the last line had no line end
  out += newLines;
  out.append(text, line.next);
  return out;
}

std::optional<std::string> SetValue(const Profile& profile, std::string_view section, std::string_view key,
                                    std::string_view value) {
  const std::string& text = profile.text();
  const std::size_t header = profile.FindSection(section);
  const std::string entry = std::string(TrimSpace(key)) + "=" + std::string(value);
  if (header == Profile::npos) {
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += kNewLine;
    out += "[" + std::string(TrimSpace(section)) + "]" + std::string(kNewLine);
    out += entry + std::string(kNewLine);
    return out;
  }
  const std::size_t found = profile.FindKey(header, key);
  if (found != Profile::npos) {
    const Line& line = profile.lines()[found];
    const std::string replaced = std::string(line.name) + "=" + std::string(value);
    if (std::string_view(text).substr(line.begin, line.end - line.begin) == replaced) return std::nullopt;
    std::string out(text, 0, line.begin);
    out += replaced;
    out.append(text, line.end);
    return out;
  }
  std::size_t last = header;
  const std::size_t end = profile.SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (profile.lines()[i].kind != LineKind::kBlank) last = i;
  }
  return InsertAfter(profile, last, entry + std::string(kNewLine));
}

std::optional<std::string> DeleteKey(const Profile& profile, std::string_view section, std::string_view key,
                                     std::string_view) {
  const std::size_t header = profile.FindSection(section);
  if (header == Profile::npos) return std::nullopt;
  const std::size_t found = profile.FindKey(header, key);
  if (found == Profile::npos) return std::nullopt;
  const Line& line = profile.lines()[found];
  std::string out(profile.text(), 0, line.begin);
  out.append(profile.text(), line.next);
  return out;
}

std::optional<std::string> DeleteSection(const Profile& profile, std::string_view section, std::string_view,
                                         std::string_view) {
  const std::size_t header = profile.FindSection(section);
  if (header == Profile::npos) return std::nullopt;
  const std::size_t end = profile.SectionEnd(header);
  const std::size_t from = profile.lines()[header].begin;
  const std::size_t to = end < profile.lines().size() ? profile.lines()[end].begin : profile.text().size();
  std::string out(profile.text(), 0, from);
  out.append(profile.text(), to);
  return out;
}

Status Modify(std::string_view fileName, bool create, Change change, std::string_view section,
              std::string_view key, std::string_view value) {
  auto file = OpenForChange(fileName, create);
  if (!file) {
    // Nothing to remove from a file that is not there.
    if (!create && (file.status().code() == ErrorCode::kFileNotFound ||
                    file.status().code() == ErrorCode::kPathNotFound)) {
      return {};
    }
    return file.status();
  }
  if (Status locked = TakeLock(*file, LockKind::kExclusive); !locked) return locked;
  auto before = ReadAll(*file);
  if (!before) return before.status();
  const Profile profile(*before);
  auto after = change(profile, section, key, value);
  if (!after) return {};
  return Rewrite(*file, *before, *after);
}

// ---------------------------------------------------------------------------
// Arguments.

bool HasLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

Status Refused(std::string_view what, std::string_view text) {
  return Status(ErrorCode::kInvalidParameter,
                std::string(what) + " kann in einer Ini-Datei nicht stehen: " + std::string(text));
}

Status CheckSection(std::string_view section) {
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) {
    return Refused("Der Abschnittsname", section);
  }
  return {};
}

Status CheckKey(std::string_view key) {
  const std::string_view name = TrimSpace(key);
  if (name.empty() || HasLineBreak(name) || name.find('=') != std::string_view::npos || name.front() == '[' ||
      name.front() == ';') {
    return Refused("Der Schlüssel"_a, key);
  }
  return {};
}

std::size_t CopyText(std::string_view text, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  const std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
  return n;
}

std::size_t CopyDefault(ProfileText defaultValue, std::span<char> buffer) {
  std::string_view text = defaultValue.value_or("");
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return CopyText(text, buffer);
}

// Names, each followed by a zero byte, then one more; a list that does not
// fit is cut and ends in two zero bytes.
std::size_t CopyNames(const std::vector<std::string>& names, std::span<char> buffer) {
  const std::size_t size = buffer.size();
  if (size < 2) {
    if (size == 1) buffer[0] = '\0';
    return 0;
  }
  std::size_t at = 0;
  for (const auto& name : names) {
    if (at + name.size() + 1 > size - 1) {
      const std::size_t room = size - 2 > at ? size - 2 - at : 0;
      std::memcpy(buffer.data() + at, name.data(), std::min(room, name.size()));
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer.data() + at, name.data(), name.size());
    at += name.size();
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  return at;
}

// The value of a key; nullopt when it (or its section) is missing.
std::optional<std::string> FindValue(const Profile& profile, std::string_view section, std::string_view key) {
  const std::size_t header = profile.FindSection(section);
  if (header == Profile::npos) return std::nullopt;
  const std::size_t found = profile.FindKey(header, key);
  if (found == Profile::npos) return std::nullopt;
  return std::string(Unquote(profile.lines()[found].value));
}

// A number as Windows reads it from a text: 32 bits, wrapping.
std::uint32_t WindowsNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x': case 'X': base = 16; i += 2; break;
      case 'o': case 'O': base = 8; i += 2; break;
      case 'b': case 'B': base = 2; i += 2; break;
      default: break;
    }
  }
  std::uint32_t result = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    result = result * base + digit;
  }
  return negative ? 0u - result : result;
}

}  // namespace

std::size_t GetPrivateProfileString(ProfileText section, ProfileText key, ProfileText defaultValue,
                                    std::span<char> buffer, std::string_view fileName) {
  const Profile profile(ReadProfile(fileName));
  if (!section) return CopyNames(profile.SectionNames(), buffer);
  if (!key) {
    const std::size_t header = profile.FindSection(*section);
    if (header != Profile::npos) {
      const auto names = profile.KeyNames(header);
      if (!names.empty()) return CopyNames(names, buffer);
    }
    return CopyDefault(defaultValue, buffer);
  }
  if (auto value = FindValue(profile, *section, *key)) return CopyText(*value, buffer);
  return CopyDefault(defaultValue, buffer);
}

std::uint32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                                   std::string_view fileName) {
  const Profile profile(ReadProfile(fileName));
  const auto value = FindValue(profile, section, key);
  if (!value || value->empty()) return static_cast<std::uint32_t>(defaultValue);
  return WindowsNumber(*value);
}

Status WritePrivateProfileString(ProfileText section, ProfileText key, ProfileText value,
                                 std::string_view fileName) {
  if (!section) return {};
  if (Status status = CheckSection(*section); !status) return status;
  if (!key) return Modify(fileName, false, DeleteSection, *section, {}, {});
  if (Status status = CheckKey(*key); !status) return status;
  if (!value) return Modify(fileName, false, DeleteKey, *section, *key, {});
  if (HasLineBreak(*value)) return Refused("Der Wert", *value);
  return Modify(fileName, true, SetValue, *section, *key, *value);
}

bool IsStorableProfileValue(std::string_view value) {
  if (HasLineBreak(value)) return false;
  if (value.empty()) return true;
  if (IsSpace(value.front()) || IsSpace(value.back())) return false;
  return Unquote(value).size() == value.size();
}

}  // namespace platform::os

#pragma once
// Ini files ("private profiles") the way Windows reads and writes them.
//
// File layout: lines of "[section]" headers, "key=value" entries, comments
// (first character other than blanks ";") and anything else, which is kept
// but never read as an entry. Entries before the first header belong to no
// section.
//
// Reading rules:
// - section and key names match without regard to letter case and with
//   white space (blanks, tabs) around them removed, on both sides; of
//   several sections or keys of one name the first one wins;
// - a value is the text after the first "=", with white space at both ends
//   removed and then one pair of equal quotes (" or ') around it;
// - the file is read anew on every call; a missing file (or folder) reads as
//   if every key were missing.
//
// Writing rules:
// - a write changes only the line concerned (or inserts one, or removes the
//   lines of a section): every other line stays byte for byte as it was,
//   line ends included; new lines end in CR LF;
// - a new key goes after the last non-blank line of its section, a new
//   section at the end of the file; the first write creates the file;
// - a text that the file could not hold is refused (87) and nothing is
//   written: a line break or zero byte anywhere, a "]" in a section name, a
//   key that is empty or holds "=" or begins with "[" or ";".
//
// Every call holds a lock on the file for the time it reads (shared) or
// reads, changes and writes it back (exclusive), so that writers in other
// processes, or through other calls in this one, never lose an update and
// readers never see half a write. The lock is an open-file-description lock
// on the byte at kProfileLockOffset (beyond any real data); a lock held
// elsewhere is waited for through the clock's sleep, in total at most
// kProfileLockWaitMs. A reader that waited that long reads without the lock;
// a writer gives up with 33 (lock violation). On a file system that has no
// locks at all the file is read and written without them.
//
// File names are Windows paths (see path.h); a relative one is taken in the
// current folder.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/os/error.h"

namespace platform::os {

// A name or text argument; nullopt is Windows' NULL (absent).
using ProfileText = std::optional<std::string_view>;

inline constexpr std::uint64_t kProfileLockOffset = std::uint64_t{1} << 62;
inline constexpr std::uint32_t kProfileLockWaitMs = 3000;

// Windows' GetPrivateProfileString. Fills the buffer and returns the number
// of characters stored before the final zero byte:
// - with a section and a key: the key's value, cut to buffer.size() - 1
//   characters; when the key (or its section, or the file) is missing, the
//   default with its trailing blanks removed (absent: the empty text);
// - with a section and an absent key: the names of the section's keys in
//   file order, each followed by a zero byte, and one more zero byte at the
//   end; an empty list gives the default as above;
// - with an absent section: the names of all sections, listed the same way.
// A list too long for the buffer is cut and ends in two zero bytes; the
// result is then buffer.size() - 2.
std::size_t GetPrivateProfileString(ProfileText section, ProfileText key, ProfileText defaultValue,
                                    std::span<char> buffer, std::string_view fileName);

// Windows' GetPrivateProfileInt: the default when the key is missing or its
// value empty; otherwise the value read as Windows reads a number (leading
// blanks, a sign, "0x", "0o" or "0b" for hexadecimal, octal and binary,
// digits up to the first other character) and taken as unsigned 32 bits,
// so "-1" gives 4294967295.
std::uint32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                                   std::string_view fileName);

// Windows' WritePrivateProfileString:
// - section, key and value: sets the key (the first one of that name in the
//   first section of that name), adding key or section as needed;
// - an absent value: removes the key's line;
// - an absent key: removes the whole section, its header and every line up
//   to the next header;
// - an absent section: does nothing.
// Removing from a missing file, section or key succeeds and creates
// nothing. Writing a value a key already has leaves the file untouched.
Status WritePrivateProfileString(ProfileText section, ProfileText key, ProfileText value,
                                 std::string_view fileName);

// True when a value written with WritePrivateProfileString reads back
// unchanged: no line break or zero byte, no white space at either end, and
// not enclosed in a pair of equal quotes.
bool IsStorableProfileValue(std::string_view value);

}  // namespace platform::os

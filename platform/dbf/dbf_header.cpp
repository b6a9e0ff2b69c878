/*
 * Turns the header bytes of a dBASE III table into a DbfHeader and back. DeclaredHeaderLength
 * gives the header's size from the first 32 bytes, so a caller can read that many bytes and hand
 * them all to ParseDbfHeader. ParseDbfHeader then walks the field descriptors, checks each one and
 * lays the fields out one after another in the record. Encoding builds a fresh header from a
 * structure and reuses EncodeUpdateBytes for the seven bytes that change as the table grows, so
 * those can also be rewritten on their own. The little-endian helpers are the only byte-order code
 * here and serve the memo format as well.
 */
#include "platform/dbf/dbf_header.h"

#include <cstring>
#include <set>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace rt = platform::runtime;

std::uint16_t ReadLe16(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  // Bytes go through unsigned char so that a byte of 0x80 or more adds its value instead of a
  // sign-extended negative number; for example, bytes 0x41 0x01 give 0x0141, which is 321.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t ReadLe32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void WriteLe16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

void WriteLe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The setting is read at each call, so a change of the ANSI mode shows in the next header written.
std::uint8_t CodePageMark() { return rt::ProcessSettings().ansi ? kCodePageMarkAnsi : kCodePageMarkOem; }

bool DbfHeader::HasMemoFields() const {
  for (const FieldLayout& f : fields)
    if (f.def.type == 'M') return true;
  return false;
}

Structure DbfHeader::ToStructure() const {
  Structure s;
  s.reserve(fields.size());
  for (const FieldLayout& f : fields) s.push_back(f.def);
  return s;
}

std::uint16_t DeclaredHeaderLength(std::string_view first32, std::string_view path) {
  if (first32.size() < kFileHeaderSize) ThrowDamaged(path, "Dateikopf unvollständig"_a);
  auto version = static_cast<std::uint8_t>(first32[0]);
  if (version != kVersionPlain && version != kVersionMemo) ThrowDamaged(path, "keine dBASE-III-Tabelle");
  std::uint16_t length = ReadLe16(first32.data() + 8);
  // The smallest sound header is one 32-byte block, one descriptor and the 0x0D end mark, which is
  // 65 bytes.
  if (length < kFileHeaderSize + kDescriptorSize + 1) ThrowDamaged(path, "Kopflänge zu klein"_a);
  return length;
}

DbfHeader ParseDbfHeader(std::string_view bytes, std::string_view path) {
  DbfHeader h;
  h.headerLength = DeclaredHeaderLength(bytes, path);
  // Later reads index bytes up to headerLength - 1, so the whole declared header must be present.
  if (bytes.size() < h.headerLength) ThrowDamaged(path, "Dateikopf unvollständig"_a);
  h.version = static_cast<std::uint8_t>(bytes[0]);
  h.updateYear = 1900 + static_cast<unsigned char>(bytes[1]);
  h.updateMonth = static_cast<unsigned char>(bytes[2]);
  h.updateDay = static_cast<unsigned char>(bytes[3]);
  h.recordCount = ReadLe32(bytes.data() + 4);
  h.recordLength = ReadLe16(bytes.data() + 10);

  std::set<std::string> names;
  // Offset 0 of every record is the deletion flag, so the first field starts at 1.
  std::size_t offset = 1;
  std::size_t pos = kFileHeaderSize;
  bool ended = false;
  while (pos < h.headerLength) {
    if (bytes[pos] == kDescriptorEnd) {
      ended = true;
      break;
    }
    // A descriptor that would run past the declared header is not read. The loop then ends without
    // the end mark, and the check after the loop raises the error.
    if (pos + kDescriptorSize > h.headerLength) break;
    const char* d = bytes.data() + pos;
    FieldLayout f;
    std::size_t nameLength = 0;
    while (nameLength < 11 && d[nameLength] != '\0') ++nameLength;
    f.def.name.assign(d, nameLength);
    if (f.def.name.empty()) ThrowDamaged(path, "Feld ohne Namen");
    for (char c : f.def.name)
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        ThrowDamaged(path, "unzulässiger Feldname"_a);
    // Duplicates are found without regard to case, so NAME and name in one header count as the
    // same field.
    if (!names.insert(rt::Upper(f.def.name)).second) ThrowDamaged(path, "Feldname doppelt: " + f.def.name);
    f.def.type = d[11];
    int length = static_cast<unsigned char>(d[16]);
    int decimals = static_cast<unsigned char>(d[17]);
    bool sound = false;
    switch (f.def.type) {
      case 'C':
        // Character fields wider than 255 keep the high byte of their width
        // in the decimals byte.
        length += decimals * 256;
        decimals = 0;
        // For example, length byte 0x2C and decimals byte 0x01 give 44 + 256 = 300.
        sound = length >= 1;
        break;
      case 'N': sound = length >= 1 && decimals < length; break;
      case 'D': sound = length == 8 && decimals == 0; break;
      case 'L': sound = length == 1 && decimals == 0; break;
      case 'M': sound = length == 10 && decimals == 0; break;
      default: ThrowDamaged(path, "unbekannter Feldtyp in Feld " + f.def.name);
    }
    if (!sound) ThrowDamaged(path, "ungültige Länge von Feld "_a + f.def.name);
    f.def.length = length;
    f.def.decimals = decimals;
    f.offset = offset;
    offset += static_cast<std::size_t>(length);
    h.fields.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  if (!ended) ThrowDamaged(path, "Feldbeschreibungen ohne Abschluss");
  if (h.fields.empty()) ThrowDamaged(path, "keine Felder");
  // The record length counts the flag byte, as offset does; fields C 10 and N 5 need a record
  // length of 16.
  if (offset != h.recordLength) ThrowDamaged(path, "Satzlänge passt nicht zu den Feldern"_a);
  return h;
}

std::string EncodeUpdateBytes(rt::Date lastUpdate, std::uint32_t recordCount) {
  std::string out(7, '\0');
  if (!lastUpdate.IsEmpty()) {
    // Only the low byte of year - 1900 is kept, and ParseDbfHeader reads it back as 1900 plus that
    // byte. An empty date leaves all three bytes zero.
    out[0] = static_cast<char>((lastUpdate.Year() - 1900) & 0xFF);
    out[1] = static_cast<char>(lastUpdate.Month());
    out[2] = static_cast<char>(lastUpdate.Day());
  }
  WriteLe32(out.data() + 3, recordCount);
  return out;
}

std::string EncodeDbfHeader(const Structure& structure, rt::Date lastUpdate, std::uint32_t recordCount) {
  bool memo = false;
  for (const FieldDef& f : structure) memo = memo || f.type == 'M';
  // The header is one block, one descriptor per field and the end mark; three fields give 32 + 96
  // + 1 = 129 bytes. NormalizeStructure keeps this within 16 bits.
  const std::size_t headerLength = kFileHeaderSize + kDescriptorSize * structure.size() + 1;
  std::string out(headerLength, '\0');
  out[0] = static_cast<char>(memo ? kVersionMemo : kVersionPlain);
  std::string update = EncodeUpdateBytes(lastUpdate, recordCount);
  std::memcpy(out.data() + kUpdateDateOffset, update.data(), update.size());
  WriteLe16(out.data() + 8, static_cast<std::uint16_t>(headerLength));
  WriteLe16(out.data() + 10, static_cast<std::uint16_t>(RecordLength(structure)));
  out[kCodePageMarkOffset] = static_cast<char>(CodePageMark());
  char* d = out.data() + kFileHeaderSize;
  for (const FieldDef& f : structure) {
    // At most 10 name bytes are copied and the eleventh stays NUL, so a stored name is always
    // terminated.
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = f.type;
    d[16] = static_cast<char>(f.length & 0xFF);
    // A C field wider than 255 puts the high byte of its width into the decimals byte, the same
    // split ParseDbfHeader joins again.
    d[17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) : f.decimals);
    d += kDescriptorSize;
  }
  out[headerLength - 1] = kDescriptorEnd;
  return out;
}

}  // namespace platform::dbf

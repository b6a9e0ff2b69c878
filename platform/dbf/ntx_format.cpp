/*
 * Turns NTX header and tree pages into fixed 1024-byte little-endian buffers and back. Encoding
 * lays each slot out in its natural order. Decoding follows whatever slot offsets the page holds,
 * checking every count, slot offset, record number and child link against the header and the file
 * size. A check that fails raises a damage error naming the file and page, so a read never leaves
 * the buffer.
 */
#include "platform/dbf/ntx_format.h"

#include <cstring>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/text.h"

namespace platform::dbf::ntx {

namespace {

// Little-endian; the callers bound `at` by the page checks, so b[at + 1] is inside the buffer.
std::uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

// Only the low 16 bits of `v` are written; Put32 writes the low half first.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Where the items begin: after the count and max + 1 slot offsets.
std::size_t ItemBase(const Header& h) { return 2 + 2 * (static_cast<std::size_t>(h.maxItems) + 1); }

std::string PageName(std::uint32_t offset) { return "Seite bei " + std::to_string(offset); }

}  // namespace

// An item costs keySize + 8 bytes plus a 2-byte slot. For keySize 8: 1022 / 18 = 56, less 1 is 55,
// which is odd, so 54.
std::uint16_t MaxItemsFor(int keySize) {
  int items = static_cast<int>(kPageSize - 2) / (keySize + 10) - 1;
  if (items % 2 != 0) --items;
  // A key too wide for even one item gives 0 rather than wrapping.
  return static_cast<std::uint16_t>(items < 0 ? 0 : items);
}

Header NewHeader(std::string_view keyExpression, int keySize, int keyDecimals, bool unique) {
  Header h;
  h.keySize = static_cast<std::uint16_t>(keySize);
  h.itemSize = static_cast<std::uint16_t>(keySize + 8);
  h.keyDecimals = static_cast<std::uint16_t>(keyDecimals);
  h.maxItems = MaxItemsFor(keySize);
  // maxItems is even, so this halves exactly: 54 gives 27.
  h.halfPage = static_cast<std::uint16_t>(h.maxItems / 2);
  h.keyExpression = std::string(keyExpression);
  h.unique = unique;
  return h;
}

std::string EncodeHeader(const Header& h) {
  std::string b(kPageSize, '\0');
  Put16(b, 0, h.signature);
  Put16(b, 2, h.version);
  Put32(b, 4, h.root);
  Put32(b, 8, h.freePage);
  Put16(b, 12, h.itemSize);
  Put16(b, 14, h.keySize);
  Put16(b, 16, h.keyDecimals);
  Put16(b, 18, h.maxItems);
  Put16(b, 20, h.halfPage);
  // The expression is cut to 255 bytes; the zero-filled buffer supplies the closing NUL within the
  // 256-byte field.
  std::memcpy(b.data() + kExpressionOffset, h.keyExpression.data(),
              std::min(h.keyExpression.size(), kExpressionSize - 1));
  b[kUniqueOffset] = h.unique ? 1 : 0;
  b[kChangeMarkOffset] = h.changing ? 1 : 0;
  b[kSyncMarkOffset] = h.unsynced ? 1 : 0;
  return b;
}

// The offset must be past the header page, aligned to a page, and leave a whole page in the file.
// For a file of 3072 bytes, 1024 and 2048 pass; 3072 does not.
bool IsPageOffset(std::uint64_t offset, std::uint64_t fileSize) {
  return offset >= kPageSize && offset % kPageSize == 0 && offset + kPageSize <= fileSize;
}

Header DecodeHeader(std::string_view b, std::uint64_t fileSize, std::string_view path) {
  // Every fixed offset read below, up to the sync mark at 1017, relies on this length check.
  if (b.size() < kPageSize) ThrowDamaged(path, "Kopf unvollständig"_a);
  Header h;
  h.signature = U16(b, 0);
  h.version = U16(b, 2);
  h.root = U32(b, 4);
  h.freePage = U32(b, 8);
  h.itemSize = U16(b, 12);
  h.keySize = U16(b, 14);
  h.keyDecimals = U16(b, 16);
  h.maxItems = U16(b, 18);
  h.halfPage = U16(b, 20);
  h.unique = b[kUniqueOffset] != 0;
  // Only the exact value 1 counts as a mark, whereas any nonzero byte makes the index unique.
  h.changing = b[kChangeMarkOffset] == 1;
  h.unsynced = b[kSyncMarkOffset] == 1;
  if (h.signature != kSignature && h.signature != 3) {
    ThrowDamaged(path, "keine NTX-Indexdatei, Kennung " + std::to_string(h.signature));
  }
  if (h.keySize < 1 || h.keySize > kMaxFileKeySize) {
    ThrowDamaged(path, "Schlüssellänge "_a + std::to_string(h.keySize));
  }
  if (h.itemSize != h.keySize + 8) ThrowDamaged(path, "Eintragsgröße "_a + std::to_string(h.itemSize));
  if (h.keyDecimals > h.keySize) ThrowDamaged(path, "Nachkommastellen " + std::to_string(h.keyDecimals));
  // The count plus maxItems + 1 items with their slots must fit. For keySize 10 and maxItems 50: 2
  // + 51 * 20 = 1022, which is no more than 1024.
  if (h.maxItems < 2 || 2 + (static_cast<std::size_t>(h.maxItems) + 1) * (h.keySize + 10u) > kPageSize) {
    ThrowDamaged(path, "Schlüssel je Seite "_a + std::to_string(h.maxItems));
  }
  if (h.halfPage < 1 || 2 * h.halfPage > h.maxItems) {
    ThrowDamaged(path, "halbe Seite " + std::to_string(h.halfPage));
  }
  // A header that carries a mark says its pages may not all be on the disk
  // (a power cut took them): such an index is rebuilt from its table, and
  // its pages are checked as they are read.
  const bool marked = h.changing || h.unsynced;
  if (!marked && !IsPageOffset(h.root, fileSize)) ThrowDamaged(path, "Wurzelseite bei " + std::to_string(h.root));
  if (!marked && h.freePage != 0 && !IsPageOffset(h.freePage, fileSize)) {
    ThrowDamaged(path, "freie Seite bei " + std::to_string(h.freePage));
  }
  std::string_view expression = b.substr(kExpressionOffset, kExpressionSize);
  auto end = expression.find('\0');
  // A field with no NUL in its 256 bytes has no end and is rejected.
  if (end == std::string_view::npos) ThrowDamaged(path, "Schlüsselausdruck ohne Ende"_a);
  h.keyExpression = std::string(expression.substr(0, end));
  return h;
}

std::string EncodePage(const Page& page, const Header& h) {
  std::string b(kPageSize, '\0');
  const std::size_t count = page.count();
  const std::size_t base = ItemBase(h);
  Put16(b, 0, static_cast<std::uint32_t>(count));
  for (std::size_t j = 0; j <= h.maxItems; ++j) {
    // Slot j points at base + j * itemSize. With keySize 10 and maxItems 50, base is 104, and slot
    // 50 lies at 104 + 50 * 18 = 1004, ending at 1022.
    Put16(b, 2 + 2 * j, static_cast<std::uint32_t>(base + j * h.itemSize));
  }
  // The loop goes up to count inclusive: the last slot carries only the right-hand child, so
  // page.children must hold count + 1 entries.
  for (std::size_t j = 0; j <= count; ++j) {
    const std::size_t at = base + j * h.itemSize;
    Put32(b, at, page.children[j]);
    if (j < count) {
      Put32(b, at + 4, page.recnos[j]);
      std::memcpy(b.data() + at + 8, page.keys.data() + j * h.keySize, h.keySize);
    }
  }
  return b;
}

std::string EncodeFreePage(std::uint32_t next) {
  std::string b(kPageSize, '\0');
  Put32(b, 0, next);
  return b;
}

Page DecodePage(std::string_view b, std::uint32_t offset, const Header& h, std::uint64_t fileSize,
                std::string_view path) {
  if (b.size() < kPageSize) ThrowDamaged(path, PageName(offset) + " unvollständig"_a);
  // The count is bounded first, so the slot table read at 2 + 2 * j stays inside the slot area.
  const std::size_t count = U16(b, 0);
  if (count > h.maxItems) {
    ThrowDamaged(path, PageName(offset) + ": " + std::to_string(count) + " Schlüssel, höchstens "_a +
                           std::to_string(h.maxItems));
  }
  Page page;
  page.children.resize(count + 1);
  page.recnos.resize(count);
  page.keys.resize(count * h.keySize);
  const std::size_t base = ItemBase(h);
  for (std::size_t j = 0; j <= count; ++j) {
    const std::size_t at = U16(b, 2 + 2 * j);
    // Each slot offset must point inside the item area and leave room for a whole item.
    if (at < base || at + h.itemSize > kPageSize) {
      ThrowDamaged(path, PageName(offset) + ": Eintrag " + std::to_string(j) + " bei " + std::to_string(at));
    }
    page.children[j] = U32(b, at);
    if (j < count) {
      page.recnos[j] = U32(b, at + 4);
      if (page.recnos[j] == 0) ThrowDamaged(path, PageName(offset) + ": Satznummer 0");
      std::memcpy(page.keys.data() + j * h.keySize, b.data() + at + 8, h.keySize);
    }
  }
  // Child 0 decides the kind of page. Every link of a leaf must be 0; an inner page's links must
  // all be page offsets other than its own.
  const bool leaf = page.children[0] == 0;
  for (std::uint32_t child : page.children) {
    if (leaf ? child != 0 : (!IsPageOffset(child, fileSize) || child == offset)) {
      ThrowDamaged(path, PageName(offset) + ": Verweis auf Seite bei " + std::to_string(child));
    }
  }
  return page;
}

}  // namespace platform::dbf::ntx

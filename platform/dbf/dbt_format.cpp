/*
 * Builds and reads the byte layout of a memo file: the header block with its next-free pointer,
 * and the run of padded blocks a text occupies. MemoFile uses these functions to create and check
 * the file and to append texts to it.
 */
#include "platform/dbf/dbt_format.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_header.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

std::string EncodeDbtHeader(std::uint32_t nextFreeBlock) {
  std::string out(kMemoBlockSize, '\0');
  WriteLe32(out.data(), nextFreeBlock);
  out[16] = static_cast<char>(kDbtVersion);
  return out;
}

std::uint32_t ParseDbtHeader(std::string_view bytes, std::string_view path) {
  if (bytes.size() < kMemoBlockSize) ThrowDamaged(path, "Memodatei ohne vollständigen Kopfblock"_a);
  std::uint32_t next = ReadLe32(bytes.data());
  if (next == 0) ThrowDamaged(path, "Memodatei nennt Block 0 als frei");
  return next;
}

std::uint32_t MemoBlocksFor(std::size_t textLength) {
  // Two bytes are added for the end marks and the sum is rounded up to whole blocks, so 510
  // characters fit one block and 511 need two.
  return static_cast<std::uint32_t>((textLength + 2 + kMemoBlockSize - 1) / kMemoBlockSize);
}

std::string EncodeMemoBlocks(std::string_view text) {
  std::string out(static_cast<std::size_t>(MemoBlocksFor(text.size())) * kMemoBlockSize, '\0');
  out.replace(0, text.size(), text);
  out[text.size()] = kMemoEnd;
  out[text.size() + 1] = kMemoEnd;
  return out;
}

}  // namespace platform::dbf

#include "platform/dbf/table_journal.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_header.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;

namespace {

// The journal: "QVJ1", the size (8 bytes), the header length and bytes, the
// count after the call, where records start, the record length, the number
// of records and each one's number, old and new bytes; last a checksum of
// all that, so that a journal cut short is known as such.
constexpr std::string_view kMagic = "QVJ1";

[[noreturn]] void ThrowOs(const os::Status& status) { ThrowEngineError(status.message()); }

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

void Put32(std::string& out, std::uint32_t value) {
  char bytes[4];
  WriteLe32(bytes, value);
  out.append(bytes, 4);
}

std::string Encode(const JournalImage& image) {
  std::string out(kMagic);
  Put32(out, static_cast<std::uint32_t>(image.size));
  Put32(out, static_cast<std::uint32_t>(image.size >> 32));
  Put32(out, static_cast<std::uint32_t>(image.header.size()));
  out += image.header;
  Put32(out, image.countAfter);
  Put32(out, image.headerLength);
  Put32(out, image.recordLength);
  Put32(out, static_cast<std::uint32_t>(image.records.size()));
  for (const JournalRecord& record : image.records) {
    Put32(out, record.recno);
    out += record.before;
    out += record.after;
  }
  Put32(out, Checksum(out));
  return out;
}

// Reads what Encode wrote; false for a journal that was not written whole.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Get32(std::uint32_t& value) {
    if (bytes_.size() - at_ < 4) return false;
    value = ReadLe32(bytes_.data() + at_);
    at_ += 4;
    return true;
  }
  bool Get(std::size_t length, std::string& out) {
    if (bytes_.size() - at_ < length) return false;
    out.assign(bytes_.substr(at_, length));
    at_ += length;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

bool Decode(std::string_view bytes, JournalImage& image) {
  if (bytes.size() < kMagic.size() + 4 || bytes.substr(0, kMagic.size()) != kMagic) return false;
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  if (Checksum(body) != ReadLe32(bytes.data() + body.size())) return false;
  Reader in(body.substr(kMagic.size()));
  std::uint32_t low = 0, high = 0, headerSize = 0, records = 0;
  if (!in.Get32(low) || !in.Get32(high) || !in.Get32(headerSize) || !in.Get(headerSize, image.header)) return false;
  image.size = (static_cast<std::uint64_t>(high) << 32) | low;
  if (!in.Get32(image.countAfter) || !in.Get32(image.headerLength) || !in.Get32(image.recordLength) ||
      !in.Get32(records))
    return false;
  for (std::uint32_t i = 0; i < records; ++i) {
    JournalRecord record;
    if (!in.Get32(record.recno) || !in.Get(image.recordLength, record.before) ||
        !in.Get(image.recordLength, record.after))
      return false;
    image.records.push_back(std::move(record));
  }
  return image.header.size() >= kRecordCountOffset + 4;
}

void Write(os::File& file, std::uint64_t offset, std::string_view bytes) {
  if (os::Status status = file.WriteAt(offset, bytes); !status) ThrowOs(status);
}

}  // namespace

std::string JournalPathFor(std::string_view tablePath) { return std::string(tablePath) + ".qvj"; }

os::HostPath ResolveJournalPath(std::string_view tablePath) {
  auto resolved = os::ResolvePath(JournalPathFor(tablePath));
  if (!resolved) ThrowOs(resolved.status());
  return std::move(*resolved);
}

void WriteJournal(const os::HostPath& journal, std::string_view tablePath, const JournalImage& image, bool sync) {
  auto file = os::File::Create(journal, os::Creation::kNew);
  if (!file && file.status().code() == os::ErrorCode::kFileExists)
    ThrowEngineError("Nach einem Schreibfehler wird die Tabelle erst beim nächsten Öffnen zurückgesetzt: "_a +
                     std::string(tablePath));
  if (!file) ThrowOs(file.status());
  os::Status status = file->WriteAt(0, Encode(image));
  if (status && sync) status = file->Flush();
  if (!status) {
    file->Close();
    (void)os::EraseFile(journal);
    ThrowOs(status);
  }
}

void EraseJournal(const os::HostPath& journal) {
  if (os::Status status = os::EraseFile(journal); !status) ThrowOs(status);
}

bool RollBackJournal(os::File& table) {
  const std::string path = JournalPathFor(table.path());
  auto bytes = os::ReadWholeFile(path);
  if (!bytes) {
    if (bytes.status().code() == os::ErrorCode::kFileNotFound) return false;
    ThrowOs(bytes.status());
  }
  JournalImage image;
  if (Decode(*bytes, image)) {
    // Each record back, unless another station changed it since.
    std::string now;
    for (const JournalRecord& record : image.records) {
      const std::uint64_t offset = image.headerLength + (record.recno - 1ull) * image.recordLength;
      now.assign(image.recordLength, '\0');
      auto read = table.ReadAt(offset, now);
      if (!read) ThrowOs(read.status());
      now.resize(*read);
      if (now == record.after) Write(table, offset, record.before);
    }
    // The count and the size back, unless other stations appended since.
    char countBytes[4];
    auto read = table.ReadAt(kRecordCountOffset, std::span<char>(countBytes, 4));
    if (!read) ThrowOs(read.status());
    const std::uint32_t count = *read == 4 ? ReadLe32(countBytes) : 0;
    const std::uint32_t countBefore = ReadLe32(image.header.data() + kRecordCountOffset);
    if (count == countBefore || count == image.countAfter) {
      Write(table, 0, image.header);
      // The byte after the last record is the end mark; records after it
      // that the count did not reach yet go.
      const std::uint64_t end = image.headerLength + static_cast<std::uint64_t>(countBefore) * image.recordLength;
      if (image.size > end) {
        if (os::Status status = table.Truncate(end); !status) ThrowOs(status);
        Write(table, end, std::string(1, kEndOfFile));
      }
    }
    Write(table, kUnfinishedCallOffset, std::string(1, '\0'));
    if (os::Status status = table.Flush(); !status) ThrowOs(status);
  }
  EraseJournal(ResolveJournalPath(table.path()));
  return true;
}

}  // namespace platform::dbf

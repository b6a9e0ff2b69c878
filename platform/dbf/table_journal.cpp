#include "platform/dbf/table_journal.h"

#include <map>
#include <set>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_header.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;

namespace {

// The journal: "QVJ2", its whole length, the table's size (8 bytes), the
// header's length and bytes, the count after the unit, where records
// start, the record length, the number of records and each one's number,
// old and new bytes; then a checksum of all that and the end mark.
//
// The earlier format: "QVJ1", the size, the first 32 bytes of the header,
// the same fields and records, and the checksum last.
constexpr std::string_view kMagic = "QVJ2";
constexpr std::string_view kEarlierMagic = "QVJ1";
constexpr std::string_view kEndMark = "QVJE";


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
  Put32(out, 0);  // the length, set below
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
  WriteLe32(out.data() + kMagic.size(), static_cast<std::uint32_t>(out.size() + 4 + kEndMark.size()));
  Put32(out, Checksum(out));
  out += kEndMark;
  return out;
}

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
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The fields after the magic (and, in the current format, the length).
bool DecodeFields(Reader& in, JournalImage& image) {
  std::uint32_t low = 0, high = 0, headerSize = 0, records = 0;
  if (!in.Get32(low) || !in.Get32(high) || !in.Get32(headerSize) || !in.Get(headerSize, image.header)) return false;
  image.size = (static_cast<std::uint64_t>(high) << 32) | low;
  if (!in.Get32(image.countAfter) || !in.Get32(image.headerLength) || !in.Get32(image.recordLength) ||
      !in.Get32(records))
    return false;
  for (std::uint32_t i = 0; i < records; ++i) {
    JournalRecord record;
    if (!in.Get32(record.recno) || record.recno == 0 || !in.Get(image.recordLength, record.before) ||
        !in.Get(image.recordLength, record.after))
      return false;
    image.records.push_back(std::move(record));
  }
  return in.AtEnd() && image.header.size() >= kFileHeaderSize;
}

enum class Found { kIncomplete, kDamaged, kComplete, kEarlier };

// One part of the current format at the start of `bytes`; `length` its
// length when it is complete.
Found DecodePart(std::string_view bytes, JournalImage& image, std::size_t& length) {
  const std::size_t least = kMagic.size() + 4 + 4 + kEndMark.size();
  if (bytes.size() < least || bytes.substr(0, kMagic.size()) != kMagic) return Found::kIncomplete;
  length = ReadLe32(bytes.data() + kMagic.size());
  if (length < least || length > bytes.size() || bytes.substr(length - kEndMark.size(), kEndMark.size()) != kEndMark)
    return Found::kIncomplete;
  const std::string_view body = bytes.substr(0, length - kEndMark.size() - 4);
  if (Checksum(body) != ReadLe32(bytes.data() + body.size())) return Found::kDamaged;
  Reader in(body.substr(kMagic.size() + 4));
  return DecodeFields(in, image) ? Found::kComplete : Found::kDamaged;
}

Found Decode(std::string_view bytes, JournalImage& image) {
  if (bytes.size() >= kEarlierMagic.size() + 4 && bytes.substr(0, kEarlierMagic.size()) == kEarlierMagic) {
    // The earlier format knows no end mark: a journal whose checksum fails
    // was cut short, and was deleted as such.
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    if (Checksum(body) != ReadLe32(bytes.data() + body.size())) return Found::kIncomplete;
    Reader in(body.substr(kEarlierMagic.size()));
    return DecodeFields(in, image) ? Found::kEarlier : Found::kDamaged;
  }
  // The first part, then those added as the unit went on: each complete
  // one was on the disk before the table took its records. One that is not
  // complete was being added when its writer stopped, before the table took
  // any of its records.
  std::size_t length = 0;
  const Found first = DecodePart(bytes, image, length);
  if (first != Found::kComplete) return first;
  for (std::size_t at = length; at < bytes.size(); at += length) {
    JournalImage part;
    const Found found = DecodePart(bytes.substr(at), part, length);
    if (found == Found::kIncomplete) break;
    // A later part's header may differ in the unit's mark; its layout may not.
    if (found == Found::kDamaged || part.headerLength != image.headerLength ||
        part.recordLength != image.recordLength)
      return Found::kDamaged;
    image.countAfter = part.countAfter;
    for (JournalRecord& record : part.records) image.records.push_back(std::move(record));
  }
  return Found::kComplete;
}

void Write(os::File& file, std::uint64_t offset, std::string_view bytes) {
  if (os::Status status = file.WriteAt(offset, bytes); !status) FileFailure(status);
}

std::string ReadAt(os::File& file, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  auto read = file.ReadAt(offset, bytes);
  if (!read) FileFailure(read.status());
  bytes.resize(*read);
  return bytes;
}

// Whether a header byte may differ between the journal and its table: the
// date of the last update, the record count, the mark of a unit.
bool Changeable(std::size_t at) {
  return (at >= kUpdateDateOffset && at < kRecordCountOffset + 4) || at == kUnfinishedCallOffset;
}

// Why the journal does not belong to the table; empty when it does.
std::string Mismatch(os::File& table, const JournalImage& image, bool earlier) {
  const std::string first = ReadAt(table, 0, kFileHeaderSize);
  if (first.size() < kFileHeaderSize) return "Tabelle ohne Dateikopf";
  const std::uint16_t headerLength = ReadLe16(first.data() + 8);
  const std::uint16_t recordLength = ReadLe16(first.data() + 10);
  if (image.headerLength != headerLength || image.recordLength != recordLength ||
      ReadLe16(image.header.data() + 8) != headerLength || ReadLe16(image.header.data() + 10) != recordLength)
    return "Satzlänge oder Kopflänge passt nicht zur Tabelle"_a;
  if (earlier) return {};
  const std::string header = ReadAt(table, 0, headerLength);
  if (header.size() != image.header.size()) return "Dateikopf passt nicht zur Tabelle";
  for (std::size_t at = 0; at < header.size(); ++at) {
    if (header[at] != image.header[at] && !Changeable(at)) return "Felder passen nicht zur Tabelle";
  }
  return {};
}

// The records of a journal: a record journaled again as the unit went on
// has its first old bytes (the ones from before the unit) and each new one
// the unit wrote.
using UnitRecords = std::map<std::uint32_t, std::pair<const std::string*, std::set<std::string_view>>>;

UnitRecords RecordsOfUnit(const JournalImage& image) {
  UnitRecords records;
  for (const JournalRecord& record : image.records) {
    auto& entry = records[record.recno];
    if (!entry.first) entry.first = &record.before;
    entry.second.insert(record.after);
  }
  return records;
}

// What an open does with a complete journal of its own table, by the
// table's count. The unit held the append lock while its journal stood: a
// table whose count is the one before the unit (or less: a power cut took
// appends whose count had not reached the disk) or the one after it is in
// one of the unit's states and is put back. With another count, a table
// that holds one of the unit's records (its new bytes) moved on since the
// unit (a journal put back from a backup beside a newer table) and is
// refused (`why` says how); one that holds none (the writer stopped before
// writing a record, other stations went on) is left as it is, and only the
// journal goes.
enum class JournalFit { kPutBack, kNothingOfTheUnit, kMovedOn };

JournalFit FitOf(os::File& table, const JournalImage& image, std::string& why) {
  const std::string countBytes = ReadAt(table, kRecordCountOffset, 4);
  const std::uint32_t count = countBytes.size() == 4 ? ReadLe32(countBytes.data()) : 0;
  const std::uint32_t before = ReadLe32(image.header.data() + kRecordCountOffset);
  if (count <= before || count == image.countAfter) return JournalFit::kPutBack;
  for (const auto& [recno, entry] : RecordsOfUnit(image)) {
    const std::uint64_t offset = image.headerLength + (recno - 1ull) * image.recordLength;
    const std::string now = ReadAt(table, offset, image.recordLength);
    if (now == *entry.first || !entry.second.count(now)) continue;
    why = std::to_string(count) + " Datensätze statt "_a + std::to_string(before) + " oder " +
          std::to_string(image.countAfter) + ", Datensatz " + std::to_string(recno) + " aus der Einheit";
    return JournalFit::kMovedOn;
  }
  return JournalFit::kNothingOfTheUnit;
}

}  // namespace

std::string JournalPathFor(std::string_view tablePath) { return std::string(tablePath) + ".qvj"; }

os::HostPath ResolveJournalPath(std::string_view tablePath) {
  auto resolved = os::ResolvePath(JournalPathFor(tablePath));
  if (!resolved) FileFailure(resolved.status());
  return std::move(*resolved);
}

bool WriteJournal(const os::HostPath& journal, const JournalImage& image) {
  auto file = os::File::Create(journal, os::Creation::kNew);
  if (!file && file.status().code() == os::ErrorCode::kFileExists) return false;
  if (!file) FileFailure(file.status());
  os::Status status = file->WriteAt(0, Encode(image));
  if (status) status = file->Flush();
  if (!status) {
    file->Close();
    (void)os::EraseFile(journal);
    FileFailure(status);
  }
  return true;
}

void AddToJournal(const os::HostPath& journal, const JournalImage& part) {
  auto file = os::File::Open(journal.windows, os::Access::kReadWrite);
  if (!file) FileFailure(file.status());
  auto size = file->Size();
  if (!size) FileFailure(size.status());
  os::Status status = file->WriteAt(*size, Encode(part));
  if (status) status = file->Flush();
  if (!status) {
    // The journal stays as it was: complete without this part.
    (void)file->Truncate(*size);
    FileFailure(status);
  }
}

JournalImage ReadJournal(const os::HostPath& journal) {
  auto bytes = os::ReadWholeFile(journal.windows);
  if (!bytes) FileFailure(bytes.status());
  JournalImage image;
  if (Decode(*bytes, image) != Found::kComplete) ThrowDamaged(journal.windows, "Journal unvollständig"_a);
  return image;
}

void EraseJournal(const os::HostPath& journal) {
  // A journal gone (also when its folder's sync failed after it went) is
  // done with.
  os::Status status = os::EraseFile(journal);
  if (!status && os::FileExists(journal.windows)) FileFailure(status);
}

void PutBack(os::File& table, const JournalImage& image, bool atOpen) {
  for (const auto& [recno, entry] : RecordsOfUnit(image)) {
    const std::uint64_t offset = image.headerLength + (recno - 1ull) * image.recordLength;
    // At an open, a record another station changed since keeps its change.
    if (atOpen && !entry.second.count(ReadAt(table, offset, image.recordLength))) continue;
    Write(table, offset, *entry.first);
  }
  const std::string header = image.header.substr(0, kFileHeaderSize);
  const std::uint32_t countBefore = ReadLe32(header.data() + kRecordCountOffset);
  if (!atOpen) {
    Write(table, 0, header);
    auto size = table.Size();
    if (!size) FileFailure(size.status());
    if (*size > image.size) {
      if (os::Status status = table.Truncate(image.size); !status) FileFailure(status);
    }
    // The end-of-file byte after the last record, where new ones began: a
    // write of new records that failed part-way may have overwritten it
    // without growing the file.
    const std::uint64_t end = image.headerLength + static_cast<std::uint64_t>(countBefore) * image.recordLength;
    if (image.size == end + 1 && ReadAt(table, end, 1) != std::string(1, kEndOfFile))
      Write(table, end, std::string(1, kEndOfFile));
  } else {
    // The count and the size back, unless other stations appended since.
    const std::string countBytes = ReadAt(table, kRecordCountOffset, 4);
    const std::uint32_t count = countBytes.size() == 4 ? ReadLe32(countBytes.data()) : 0;
    if (count == countBefore || count == image.countAfter) {
      Write(table, 0, header);
      // The byte after the last record is the end mark; records after it
      // that the count did not reach yet go.
      const std::uint64_t end = image.headerLength + static_cast<std::uint64_t>(countBefore) * image.recordLength;
      if (image.size > end) {
        if (os::Status status = table.Truncate(end); !status) FileFailure(status);
        Write(table, end, std::string(1, kEndOfFile));
      }
    }
  }
  // At an open the mark goes last, after the journal (RollBackJournal): so
  // a rollback stopped half-way is still found by the areas that have the
  // table open.
  if (!atOpen) Write(table, kUnfinishedCallOffset, std::string(1, '\0'));
  if (os::Status status = table.Flush(); !status) FileFailure(status);
}

bool RollBackJournal(os::File& table) {
  const std::string path = JournalPathFor(table.path());
  auto bytes = os::ReadWholeFile(path);
  if (!bytes) {
    if (bytes.status().code() == os::ErrorCode::kFileNotFound) return false;
    FileFailure(bytes.status());
  }
  JournalImage image;
  const Found found = Decode(*bytes, image);
  auto resolved = os::ResolvePath(path);
  const std::string shown = resolved ? resolved->windows : path;
  if (found == Found::kDamaged)
    ThrowDamaged(shown, "Journal mit falscher Prüfsumme; Tabelle und Journal bleiben unverändert"_a);
  if (found != Found::kIncomplete) {
    if (const std::string why = Mismatch(table, image, found == Found::kEarlier); !why.empty())
      ThrowDamaged(shown, "Journal einer anderen Tabelle: " + why + "; Tabelle und Journal bleiben unverändert"_a);
    std::string why;
    const JournalFit fit = found == Found::kComplete ? FitOf(table, image, why) : JournalFit::kPutBack;
    if (fit == JournalFit::kMovedOn)
      ThrowDamaged(shown, "Journal passt nicht zum Stand der Tabelle: " + why +
                              "; Tabelle und Journal bleiben unverändert"_a);
    if (fit == JournalFit::kPutBack) PutBack(table, image, true);
  }
  EraseJournal(ResolveJournalPath(table.path()));
  Write(table, kUnfinishedCallOffset, std::string(1, '\0'));
  if (os::Status status = table.Flush(); !status) FileFailure(status);
  return true;
}

}  // namespace platform::dbf

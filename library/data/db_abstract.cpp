/*
 * Network helpers for a shared table: locking a record, appending and locking a selection repeat
 * until they succeed or the user cancels the retry box, with a one-second pause after each Retry,
 * while deleting is tried once. ExportData works out column widths from DBStruct, queues the
 * count, field and header lines through ExportFile, walks the records from GoTop to EoF, and
 * returns to the saved record. ExportFile collects lines and writes them in 64 KiB pieces at a
 * growing offset, keeping the first failed write. A file that failed or was cut short by an
 * exception is erased. StaticClass registers the methods under upper-case names.
 */
#include "library/data/db_abstract.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gui/box.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// A station that holds a lock is waited for a second between attempts.
constexpr std::uint32_t kRetryWaitMs = 1000;

const char kCrLf[] = "\r\n";

// A number right-aligned in `width` places; a wider number keeps all its
// digits.
std::string Right(std::int64_t n, long width) {
  // For example, 7 in width 3 gives "  7", while 12345 in width 3 stays "12345" because it is
  // already wider.
  const std::string digits = std::to_string(n);
  return static_cast<long>(digits.size()) >= width ? digits : rt::PadL(digits, width);
}

// The export is written in pieces of this size.
constexpr std::size_t kWriteChunk = 64 * 1024;

// The export file, written from the front; remembers the first failure.
class ExportFile {
 public:
  explicit ExportFile(os::File file) : file_(std::move(file)) {}

  void Line(const std::string& text) {
    buffer_ += text;
    buffer_ += kCrLf;
    // A write happens only once 64 KiB have collected, so a short export reaches the disk only at
    // the final Flush.
    if (buffer_.size() >= kWriteChunk) Flush();
  }
  // Writes what is buffered; false once a write has failed.
  bool Flush() {
    // After the first failure nothing more is written, and every later Flush answers false, so a
    // single check after the last line covers the whole export.
    if (!failure_.ok() || buffer_.empty()) return failure_.ok();
    os::Status written = file_.WriteAt(offset_, buffer_);
    if (!written.ok()) failure_ = std::move(written);
    // The offset moves on by the buffer's size, which keeps each piece directly after the one
    // before.
    offset_ += buffer_.size();
    buffer_.clear();
    return failure_.ok();
  }
  const os::Status& Failure() const { return failure_; }
  void Close() { file_.Close(); }

 private:
  os::File file_;
  std::uint64_t offset_ = 0;
  std::string buffer_;
  os::Status failure_;
};

void ShowBox(const std::string& text, unsigned style) { gui::TEXTBOX(nullptr, std::string(), text, style).Show(); }

}  // namespace

bool NetworkLockRetry(const std::string& text) {
  gui::TEXTBOX box(nullptr, "Netzwerksperrung", text, gui::kBoxRetryCancel | gui::kBoxIconStop);
  const gui::BoxReply reply = box.Show();
  // A box that could not be shown counts as Cancel, so the retry loops of the callers end when no
  // user can answer.
  return reply != gui::BoxReply::Cancel && reply != gui::BoxReply::NotShown;
}

rt::Value dbAbstract::GetStruct(const rt::Value& fields) const {
  rt::Array rows;
  // Anything other than an array of fields gives an empty structure.
  if (const rt::ArrayRef given = fields.AsArray()) {
    for (const rt::Value& field : *given) {
      rows.push_back(rt::Value(rt::Array{FieldInfo(1, field), FieldInfo(2, field), FieldInfo(3, field),
                                         FieldInfo(4, field)}));
    }
  }
  return rt::Value(std::move(rows));
}

bool dbAbstract::NetRLock(std::uint32_t recno, const std::string& text) {
  const std::string message =
      text.empty() ? std::string("Der Datensatz kann nicht gesperrt werden, da er\r\n"
                                 "von einem anderen Rechner bearbeitet wird.")
                   : text;
  // The loop ends only with the lock held or with Cancel, and it waits kRetryWaitMs between
  // attempts.
  while (!RLock(recno)) {
    if (!NetworkLockRetry(message)) return false;
    rt::SleepMilliseconds(kRetryWaitMs);
  }
  // The record is read again once locked, so that values changed by the other station show up
  // before editing starts.
  Refresh();
  return true;
}

bool dbAbstract::NetDelete(bool releaseLock) {
  // No retry box is shown here: if the lock is refused, nothing is deleted and no lock is
  // released.
  if (!RLock()) return false;
  const bool deleted = Delete();
  if (releaseLock) Unlock();
  return deleted;
}

bool dbAbstract::NetAppend(bool releaseLocks) {
  // Append(false) keeps the locks already held, and they are released only afterwards, when the
  // caller asks for it.
  while (!Append(false)) {
    if (!NetworkLockRetry("Ein neuer Datensatz kann nicht erzeugt werden.")) return false;
    rt::SleepMilliseconds(kRetryWaitMs);
  }
  if (releaseLocks) Unlock();
  return true;
}

bool dbAbstract::NetLockSelection() {
  while (!LockSelection()) {
    if (!NetworkLockRetry("Die Datensätze der Selektion konnten nicht vollständig gesperrt werden,\r\n"_a
                          "da einer oder mehrere von einem anderen Rechner bearbeitet werden."_a)) {
      // Unlock drops any records of the selection that were locked before the refusal.
      Unlock();
      return false;
    }
    rt::SleepMilliseconds(kRetryWaitMs);
  }
  return true;
}

void dbAbstract::ExportData() {
  const std::string tablePath = FileSpec()->FullPath();
  // The last three characters of the path are swapped, so a table file ORDERS.DBF exports to
  // ORDERS.TXT.
  const std::string exportPath = rt::Left(tablePath, static_cast<long>(tablePath.size()) - 3) + "TXT";

  os::Result<os::File> created = os::File::Create(exportPath);
  if (!created.ok()) {
    ShowBox("Die ASCII-Datei " + os::DisplayPath(exportPath) + " konnte nicht erzeugt werden.\r\n" +
                created.status().message(),
            gui::kBoxOk | gui::kBoxIconStop);
    return;
  }
  ExportFile out(std::move(created).value());

  // Column widths: the name or the declared length, a date counting 10.
  const rt::ArrayRef structure = DBStruct().AsArray();
  struct Column {
    std::string name;
    long width;
  };
  std::vector<Column> columns;
  for (const rt::Value& rowValue : *structure) {
    const rt::Array& row = *rowValue.AsArray();
    const std::string name = row[0].AsString();
    // For example, a field NAME of type C with length 30 gets width 30; DAT of type D gets max(3,
    // 10) = 10; ACCOUNTNO of type N with length 4 gets 9.
    const long length = row[1].AsString() == "D" ? 10 : static_cast<long>(row[2].AsInteger());
    columns.push_back({name, std::max(static_cast<long>(name.size()), length)});
  }

  // The export moves the record pointer, and GoTo(saved) returns it after the last record has been
  // written.
  const std::uint32_t saved = RecNo();
  try {
    out.Line("Anzahl Sätze : "_a + std::to_string(LastRec()));
    out.Line("Anzahl Felder: " + std::to_string(FCount()));
    out.Line(std::string());
    long i = 0;
    for (const rt::Value& rowValue : *structure) {
      const rt::Array& row = *rowValue.AsArray();
      ++i;
      out.Line("Feld " + Right(i, 3) + ": " + rt::PadR(row[0].AsString(), 10) + " " + row[1].AsString() + " " +
               Right(row[2].AsInteger(), 3) + " " + Right(row[3].AsInteger(), 3));
    }
    out.Line(std::string());

    std::string header = "Recno   ";
    for (const Column& column : columns) header += rt::PadR(column.name, column.width) + " ";
    // The trailing separator is removed from the header only. Record lines keep theirs.
    header.pop_back();
    out.Line(header);
    out.Line(std::string(header.size(), '-'));

    GoTop();
    while (!EoF()) {
      // Six places plus ": " make eight characters, which lines up the values under the
      // eight-character "Recno   " prefix of the header.
      std::string line = Right(RecNo(), 6) + ": ";
      for (std::size_t f = 0; f < columns.size(); ++f) {
        line += rt::PadR(rt::AsText(FieldGet(rt::Value(static_cast<int>(f + 1)))), columns[f].width) + " ";
      }
      out.Line(line);
      Skip(1);
    }
    GoTo(saved);
  } catch (...) {
    // A damaged table: the partial export is of no use to anyone.
    out.Close();
    os::EraseFile(exportPath);
    throw;
  }

  // This writes the remainder that stayed under 64 KiB; the answer is false if any piece failed.
  const bool written = out.Flush();
  out.Close();
  if (!written) {
    os::EraseFile(exportPath);
    ShowBox("Die ASCII-Datei " + os::DisplayPath(exportPath) + " konnte nicht vollständig geschrieben werden.\r\n"_a +
                out.Failure().message(),
            gui::kBoxOk | gui::kBoxIconStop);
    return;
  }
  ShowBox("ASCII-Datei " + os::DisplayPath(exportPath) + " erfolgreich erzeugt.", gui::kBoxOk);
}

// --- the class table ---

rt::ClassInfo& dbAbstract::StaticClass() {
  using A = dbAbstract;
  static rt::ClassInfo info = rt::ClassTable("DBABSTRACT", &DBSERVER::StaticClass())
                                  .Def<&A::GetStruct>("GETSTRUCT")
                                  .Def<&A::NetRLock>("NETRLOCK")
                                  .Def<&A::NetDelete>("NETDELETE", true)
                                  .Def<&A::NetAppend>("NETAPPEND")
                                  .Def<&A::NetLockSelection>("NETLOCKSELECTION")
                                  .Def<&A::ExportData>("EXPORTDATA");
  return info;
}

}  // namespace tessaral

/*
 * Tests os::File and the free file functions against a temporary folder. Files are addressed by
 * backslash paths whose case may differ from the names on disk, and the checks look at the native
 * names to see which file was meant. The tests cover case-insensitive create, open and erase, and
 * the creation steps seen through RecordFileSteps. They also cover file identity after a replace,
 * reads and writes at offsets, moves, and error codes. Further tests check byte-range locks
 * between Files and against a forked process, close-on-exec descriptors, renames and appends.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/os/folder.h"
#include "platform/os/kill_point.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { root = Win(dir.path()); }

  std::vector<std::string> NamesOnDisk() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    // Unsorted; the tests compare it only against one name or none, so order does not matter.
    return names;
  }

  std::string ReadAll(os::File& file) {
    // The buffer is sized from Size() so one ReadAt fills it; value() expects Size to succeed.
    std::string content(static_cast<std::size_t>(file.Size().value()), '\0');
    auto read = file.ReadAt(0, content);
    EXPECT_TRUE(read);
    return content;
  }

  qvtest::TempDir dir;
  std::string root;
};

TEST_F(FileTest, OneFileWhateverTheCaseOfItsName) {
  {
    // The inner scopes close each File before the next check.
    auto created = os::File::Create(root + "\\bzvon.ntx");
    ASSERT_TRUE(created) << created.status().message();
    ASSERT_TRUE(created->WriteAt(0, "alt"));
  }
  EXPECT_TRUE(os::FileExists(root + "\\BZVON.ntx"));
  EXPECT_EQ(os::FileSize(root + "\\BZVON.ntx").value(), 3u);

  // Creating it again under another case empties the same file.
  {
    auto again = os::File::Create(root + "\\BZVON.ntx");
    ASSERT_TRUE(again);
    // path() reports the name as found on disk, not the case passed in.
    EXPECT_EQ(again->path(), root + "\\bzvon.ntx");
    ASSERT_TRUE(again->WriteAt(0, "neu"));
  }
  {
    auto updated = os::File::Open(root + "\\BZVON.NTX", os::Access::kReadWrite);
    ASSERT_TRUE(updated);
    // Offset 3 writes right after "neu", so the byte is appended.
    ASSERT_TRUE(updated->WriteAt(3, "!"));
    EXPECT_EQ(ReadAll(*updated), "neu!");
  }
  // kNew refuses an existing file under any case with kFileExists.
  auto exclusive = os::File::Create(root + "\\Bzvon.Ntx", os::Creation::kNew);
  ASSERT_FALSE(exclusive);
  EXPECT_EQ(exclusive.status().code(), os::ErrorCode::kFileExists);
  EXPECT_EQ(NamesOnDisk(), std::vector<std::string>{"bzvon.ntx"});
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/bzvon.ntx"), "neu!");

  ASSERT_TRUE(os::EraseFile(root + "\\BZVON.ntx"));
  EXPECT_TRUE(NamesOnDisk().empty());
  EXPECT_FALSE(os::FileExists(root + "\\bzvon.ntx"));
}

// A name resolved once is created and erased again and again under the
// case found then (or given, for a file not there yet).
TEST_F(FileTest, APathResolvedOnceIsCreatedAndErasedAgainAndAgain) {
  // The file is not there yet, so the resolved name keeps the case given. The same resolved value
  // is reused in every round.
  auto resolved = os::ResolvePath(root + "\\Kunden.DBF.qvj");
  ASSERT_TRUE(resolved);
  for (int round = 0; round < 2; ++round) {
    auto created = os::File::Create(*resolved, os::Creation::kNew);
    ASSERT_TRUE(created) << created.status().message();
    EXPECT_EQ(created->path(), root + "\\Kunden.DBF.qvj");
    auto twice = os::File::Create(*resolved, os::Creation::kNew);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.status().code(), os::ErrorCode::kFileExists);
    EXPECT_EQ(NamesOnDisk(), std::vector<std::string>{"Kunden.DBF.qvj"});
    ASSERT_TRUE(os::EraseFile(*resolved));
    EXPECT_TRUE(NamesOnDisk().empty());
  }
  // A third erase, after both rounds, finds nothing and reports kFileNotFound.
  const os::Status gone = os::EraseFile(*resolved);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.code(), os::ErrorCode::kFileNotFound);
}

// A created file's folder is handed to the disk unless the creation leaves
// its entry to the file system; the file is made the same either way.
TEST_F(FileTest, ACreationSyncsTheFolderUnlessItsEntryIsLeftUnsynced) {
  struct Case {
    const char* name;
    os::Creation creation;
    os::EntrySync entry;
    bool synced;
  };
  const Case cases[] = {
      {"tabelle.dbf", os::Creation::kAlways, os::EntrySync::kDurable, true},
      {"journal.qvj", os::Creation::kNew, os::EntrySync::kDurable, true},
      {"4711.PDF", os::Creation::kAlways, os::EntrySync::kUnsynced, false},
      {"4712.HTM", os::Creation::kNew, os::EntrySync::kUnsynced, false},
  };
  for (const Case& c : cases) {
    std::vector<os::FileStepKind> steps;
    // The callback collects the kind of each file step. Passing {} afterwards stops the recording
    // before the checks below.
    os::RecordFileSteps([&steps](const os::FileStep& step) { steps.push_back(step.kind); });
    auto created = os::File::Create(root + "\\" + c.name, c.creation, c.entry);
    os::RecordFileSteps({});
    ASSERT_TRUE(created) << c.name;
    ASSERT_TRUE(created->WriteAt(0, "x"));
    EXPECT_EQ(ostest::ReadNative(dir.path() + "/" + c.name), "x") << c.name;
    // Each creation records kCreate, plus kSyncFolder only for kDurable, whether kAlways or kNew
    // is used.
    std::vector<os::FileStepKind> expected{os::FileStepKind::kCreate};
    if (c.synced) expected.push_back(os::FileStepKind::kSyncFolder);
    EXPECT_EQ(steps, expected) << c.name;
  }
}

// An open file keeps its identity; the name tells another one once a file
// is put in its place by a rename, and none once it is gone.
TEST_F(FileTest, TheIdentityAtANameTellsWhetherTheOpenFileStillStandsThere) {
  auto opened = os::File::Create(root + "\\kopf.dbf");
  ASSERT_TRUE(opened);
  auto again = os::File::Open(root + "\\KOPF.DBF", os::Access::kRead);
  ASSERT_TRUE(again);
  auto path = os::ResolvePath(root + "\\KOPF.DBF");
  ASSERT_TRUE(path);
  // Two Files opened under different case share one identity, and IdentityAt on the resolved path
  // gives the same value.
  auto mine = opened->Identity();
  ASSERT_TRUE(mine) << mine.status().message();
  EXPECT_EQ(*again->Identity(), *mine);
  EXPECT_EQ(*os::IdentityAt(*path), *mine);

  ASSERT_TRUE(os::File::Create(root + "\\neu.dbf"));
  // After neu.dbf takes kopf.dbf's name, the path shows a new identity. The still-open File keeps
  // the old one.
  ASSERT_TRUE(os::ReplaceFile(root + "\\neu.dbf", root + "\\kopf.dbf"));
  auto there = os::IdentityAt(*path);
  ASSERT_TRUE(there);
  EXPECT_NE(*there, *mine);
  EXPECT_EQ(*opened->Identity(), *mine);

  ASSERT_TRUE(os::EraseFile(root + "\\kopf.dbf"));
  EXPECT_EQ(os::IdentityAt(*path).status().code(), os::ErrorCode::kFileNotFound);
}

TEST_F(FileTest, ReadsAndWritesAtOffsets) {
  auto file = os::File::Create(root + "\\daten.dbf");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteAt(0, "0123456789"));
  ASSERT_TRUE(file->WriteAt(12, "AB"));  // beyond the end: the gap reads as zero bytes
  EXPECT_EQ(file->Size().value(), 14u);
  EXPECT_EQ(ReadAll(*file), std::string("0123456789\0\0AB", 14));

  char buffer[8];
  // The file holds 14 bytes, so reading 8 at offset 10 returns 4. A read past the end returns 0
  // rather than an error.
  EXPECT_EQ(file->ReadAt(10, buffer).value(), 4u);  // short at the end of the file
  EXPECT_EQ(file->ReadAt(100, buffer).value(), 0u);

  ASSERT_TRUE(file->Truncate(4));
  ASSERT_TRUE(file->Flush());
  EXPECT_EQ(ReadAll(*file), "0123");

  // Moving the File moves the descriptor; the moved-from one is closed.
  os::File moved = std::move(*file);
  EXPECT_FALSE(file->isOpen());
  EXPECT_TRUE(moved.isOpen());
  EXPECT_EQ(ReadAll(moved), "0123");
  // Every call on the moved-from File reports kInvalidHandle.
  EXPECT_EQ(file->WriteAt(0, "x").code(), os::ErrorCode::kInvalidHandle);
}

TEST_F(FileTest, OpenAndWriteFailures) {
  std::filesystem::create_directory(dir.path() + "/Ordner");
  ostest::WriteNative(dir.path() + "/nur.txt", "lesen");
  const struct {
    std::string path;
    os::ErrorCode code;
  } cases[] = {
      {root + "\\fehlt.dbf", os::ErrorCode::kFileNotFound},
      {root + "\\fehlt\\x.dbf", os::ErrorCode::kPathNotFound},
      {root + "\\ordner", os::ErrorCode::kAccessDenied},
      {root + "\\a*.dbf", os::ErrorCode::kInvalidName},
  };
  for (const auto& c : cases) {
    auto opened = os::File::Open(c.path, os::Access::kRead);
    ASSERT_FALSE(opened) << c.path;
    EXPECT_EQ(opened.status().code(), c.code) << c.path;
    // Every failure carries a non-empty message.
    EXPECT_FALSE(opened.status().message().empty());
  }
  EXPECT_EQ(os::File::Create(root + "\\fehlt\\x.dbf").status().code(), os::ErrorCode::kPathNotFound);

  auto readOnly = os::File::Open(root + "\\NUR.TXT", os::Access::kRead);
  ASSERT_TRUE(readOnly);
  // A File opened with kRead refuses writes and truncation with kAccessDenied and leaves the
  // content alone.
  EXPECT_EQ(readOnly->WriteAt(0, "x").code(), os::ErrorCode::kAccessDenied);
  EXPECT_EQ(readOnly->Truncate(0).code(), os::ErrorCode::kAccessDenied);
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/nur.txt"), "lesen");
  // ReadWholeFile finds the file regardless of case.
  EXPECT_EQ(os::ReadWholeFile(root + "\\Nur.Txt").value(), "lesen");
}

TEST_F(FileTest, LocksOfTwoFilesExcludeEachOtherAlsoBeyondTheEnd) {
  ostest::WriteNative(dir.path() + "/kunden.dbf", "");
  const std::string path = root + "\\KUNDEN.DBF";
  auto a = os::File::Open(path, os::Access::kReadWrite);
  auto b = os::File::Open(path, os::Access::kReadWrite);
  ASSERT_TRUE(a && b);
  constexpr std::uint64_t kRecord = 1'000'000'001;  // far beyond the data

  // a and b are separate Files on one empty file, so their ranges conflict even far past the data.
  ASSERT_TRUE(a->Lock(kRecord, 1, os::LockKind::kExclusive));
  EXPECT_EQ(b->Lock(kRecord, 1, os::LockKind::kExclusive).code(), os::ErrorCode::kLockViolation);
  // This shared range covers kRecord - 5 to kRecord + 4 and so overlaps a's exclusive byte.
  EXPECT_EQ(b->Lock(kRecord - 5, 10, os::LockKind::kShared).code(), os::ErrorCode::kLockViolation);
  EXPECT_TRUE(b->Lock(kRecord + 1, 1, os::LockKind::kExclusive));
  // A File's own locks never stand in its way.
  EXPECT_TRUE(a->Lock(kRecord, 1, os::LockKind::kShared));
  EXPECT_TRUE(b->Lock(kRecord, 1, os::LockKind::kShared));  // shared beside shared
  // b's shared lock now blocks a, although a holds both its own locks on this byte.
  EXPECT_EQ(a->Lock(kRecord, 1, os::LockKind::kExclusive).code(), os::ErrorCode::kLockViolation);
  ASSERT_TRUE(b->Unlock(kRecord, 1));
  // Once b releases the byte, a can take it exclusively beside its own shared lock.
  EXPECT_TRUE(a->Lock(kRecord, 1, os::LockKind::kExclusive));

  // Closing some other descriptor of the file keeps a's lock.
  { auto other = os::File::Open(path, os::Access::kRead); }
  // b is still refused, so a's lock survived the other descriptor being closed.
  EXPECT_EQ(b->Lock(kRecord, 1, os::LockKind::kShared).code(), os::ErrorCode::kLockViolation);
  // Closing a releases everything it held.
  a->Close();
  EXPECT_TRUE(b->Lock(kRecord, 1, os::LockKind::kExclusive));
  // No lock, even far past the end, grew the file.
  EXPECT_EQ(os::FileSize(path).value(), 0u);

  // A zero length is refused, and so is a one-byte range at the top of the 64-bit offset space.
  EXPECT_EQ(b->Lock(5, 0, os::LockKind::kShared).code(), os::ErrorCode::kInvalidParameter);
  EXPECT_EQ(b->Lock(UINT64_MAX - 1, 1, os::LockKind::kShared).code(), os::ErrorCode::kInvalidParameter);
  auto readOnly = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(readOnly);
  // A File open only for reading may take shared locks but not exclusive ones.
  EXPECT_EQ(readOnly->Lock(10, 1, os::LockKind::kExclusive).code(), os::ErrorCode::kAccessDenied);
  EXPECT_TRUE(readOnly->Lock(10, 1, os::LockKind::kShared));
}

// Testing a lock tells whether another File holds one in the way, takes
// nothing, and sees past the File's own locks; a File open only for reading
// can test for an exclusive lock it could not take.
TEST_F(FileTest, TestingALockSeesOnlyOtherFilesLocksAndTakesNothing) {
  ostest::WriteNative(dir.path() + "/kunden.ntx", "");
  const std::string path = root + "\\KUNDEN.NTX";
  auto a = os::File::Open(path, os::Access::kReadWrite);
  auto b = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(a && b);
  // An offset far past any data.
  constexpr std::uint64_t kOpen = 0x4000000000000000ull;

  // b is open only for reading, yet it can test for an exclusive lock.
  EXPECT_TRUE(b->TestLock(kOpen, 1, os::LockKind::kExclusive));
  ASSERT_TRUE(a->Lock(kOpen, 1, os::LockKind::kShared));
  EXPECT_TRUE(a->TestLock(kOpen, 1, os::LockKind::kExclusive));  // its own lock is no obstacle
  EXPECT_EQ(b->TestLock(kOpen, 1, os::LockKind::kExclusive).code(), os::ErrorCode::kLockViolation);
  EXPECT_TRUE(b->TestLock(kOpen, 1, os::LockKind::kShared));
  EXPECT_TRUE(b->TestLock(kOpen + 1, 1, os::LockKind::kExclusive));
  // Nothing was taken by the tests: a takes the lock exclusively.
  EXPECT_TRUE(a->Lock(kOpen, 1, os::LockKind::kExclusive));
  // a's exclusive lock now blocks even a shared test by b.
  EXPECT_EQ(b->TestLock(kOpen, 1, os::LockKind::kShared).code(), os::ErrorCode::kLockViolation);
  ASSERT_TRUE(a->Unlock(kOpen, 1));
  EXPECT_TRUE(b->TestLock(kOpen, 1, os::LockKind::kExclusive));
  EXPECT_EQ(b->TestLock(5, 0, os::LockKind::kShared).code(), os::ErrorCode::kInvalidParameter);
}

TEST_F(FileTest, LocksHoldAgainstAnotherProcess) {
  ostest::WriteNative(dir.path() + "/kunden.dbf", "");
  const std::string path = root + "\\kunden.dbf";
  auto held = os::File::Open(path, os::Access::kReadWrite);
  ASSERT_TRUE(held);
  // The parent holds this byte exclusively while the child runs.
  ASSERT_TRUE(held->Lock(2'000'000'000, 1, os::LockKind::kExclusive));

  // The child tries the same range and a free one; its exit code tells.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through bits of its exit code: 1 if the open failed, 2 if the shared lock
  // was not refused, 4 if the free byte could not be locked. _exit skips the child's static
  // destructors and atexit handlers.
  if (child == 0) {
    auto mine = os::File::Open(path, os::Access::kReadWrite);
    int code = 0;
    if (!mine) code |= 1;
    else {
      if (mine->Lock(2'000'000'000, 1, os::LockKind::kShared).code() != os::ErrorCode::kLockViolation) code |= 2;
      if (!mine->Lock(2'000'000'001, 1, os::LockKind::kExclusive)) code |= 4;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileTest, DescriptorsAreCloseOnExec) {
  ostest::WriteNative(dir.path() + "/offen.dbf", "x");
  auto reading = os::File::Open(root + "\\OFFEN.DBF", os::Access::kRead);
  auto writing = os::File::Open(root + "\\offen.dbf", os::Access::kReadWrite);
  auto created = os::File::Create(root + "\\neu.dbf");
  ASSERT_TRUE(reading && writing && created);

  int seen = 0;
  // Each entry in /proc/self/fd links to what the descriptor has open; only those inside the
  // temporary folder are counted. There must be exactly three, one per File, each marked
  // FD_CLOEXEC.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    // Entries that cannot be read as links, or that point elsewhere, are skipped.
    if (error || target.parent_path() != dir.path()) continue;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

TEST_F(FileTest, RenameChangesCaseOrRefusesAnExistingTarget) {
  ostest::WriteNative(dir.path() + "/bzvon.ntx", "index");
  ostest::WriteNative(dir.path() + "/andere.ntx", "andere");
  std::filesystem::create_directory(dir.path() + "/Data");

  // A target that differs from the source only in case is treated as a case change, not as an
  // existing target.
  ASSERT_TRUE(os::RenameFile(root + "\\BZVON.ntx", root + "\\BZVON.NTX"));
  EXPECT_TRUE(ostest::NativeExists(dir.path() + "/BZVON.NTX"));
  EXPECT_FALSE(ostest::NativeExists(dir.path() + "/bzvon.ntx"));

  // "bzvon.ntx" resolves to BZVON.NTX, and "ANDERE.NTX" finds andere.ntx, so the rename is refused
  // with kAlreadyExists and both files keep their content.
  EXPECT_EQ(os::RenameFile(root + "\\bzvon.ntx", root + "\\ANDERE.NTX").code(), os::ErrorCode::kAlreadyExists);
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/andere.ntx"), "andere");
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/BZVON.NTX"), "index");

  EXPECT_EQ(os::RenameFile(root + "\\fehlt.ntx", root + "\\x.ntx").code(), os::ErrorCode::kFileNotFound);
  EXPECT_EQ(os::RenameFile(root + "\\andere.ntx", root + "\\fehlt\\x.ntx").code(), os::ErrorCode::kPathNotFound);

  // "DATA" finds the folder Data, while the new name keeps its given case, "Neu.ntx".
  ASSERT_TRUE(os::RenameFile(root + "\\andere.ntx", root + "\\DATA\\Neu.ntx"));
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/Data/Neu.ntx"), "andere");
}

TEST_F(FileTest, FileFunctionsTellFilesFromFolders) {
  std::filesystem::create_directory(dir.path() + "/Ordner");
  EXPECT_FALSE(os::FileExists(root + "\\ordner"));
  EXPECT_TRUE(os::FolderExists(root + "\\ORDNER"));
  // A folder is not treated as a file: size and erase give kAccessDenied, and the folder stays.
  EXPECT_EQ(os::FileSize(root + "\\ordner").status().code(), os::ErrorCode::kAccessDenied);
  EXPECT_EQ(os::EraseFile(root + "\\ordner").code(), os::ErrorCode::kAccessDenied);
  EXPECT_EQ(os::EraseFile(root + "\\fehlt").code(), os::ErrorCode::kFileNotFound);
  EXPECT_TRUE(ostest::NativeExists(dir.path() + "/Ordner"));
}

}  // namespace

namespace {

TEST_F(FileTest, AppendToFileCreatesTheFileAndAddsAtItsEnd) {
  const std::string path = root + "\\Log.txt";
  ASSERT_TRUE(os::AppendToFile(path, "eins\r\n"));
  // The second call finds Log.txt under another case and adds to it. An empty append succeeds and
  // changes nothing.
  ASSERT_TRUE(os::AppendToFile(root + "\\LOG.TXT", "zwei\r"));  // the same file in another case
  ASSERT_TRUE(os::AppendToFile(path, ""));
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/Log.txt"), "eins\r\nzwei\r");
  EXPECT_EQ(NamesOnDisk(), std::vector<std::string>{"Log.txt"});

  // A missing folder or a folder in the file's place fail without creating anything.
  EXPECT_EQ(os::AppendToFile(root + "\\fehlt\\log.txt", "x").code(), os::ErrorCode::kPathNotFound);
  std::filesystem::create_directory(dir.path() + "/ordner");
  // Appending to a folder's name fails and leaves the folder a folder.
  EXPECT_FALSE(os::AppendToFile(root + "\\ordner", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/ordner"));
}

}  // namespace

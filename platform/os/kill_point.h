#pragma once
// Seams for the tests of what a stopped process, a full disk or a power cut
// leaves behind in the files.
//
// Every change this layer makes to a file counts as one step: a write, a
// truncation, a sync of a file or of a folder to the disk, a creation, a
// rename or replacement, a deletion. The seams act on the steps:
//   - KillAtFileStep(n): the n-th step from then on is not made; the
//     process kills itself instead (SIGKILL, nothing cleans up), as a
//     crash or the task manager would stop it. The tests run an operation
//     in a helper process for n = 1, 2, ... until it completes, and look at
//     the files after each kill.
//   - FailAtFileStep(n): the n-th step from then on is not made and fails
//     with "disk full" (112), as a full disk would refuse it; the steps
//     after it are made again.
//   - FailAtSync(n): the n-th sync of a file or a folder from then on fails
//     with an I/O error (EIO), as a device reports that it lost written
//     pages; the syncs after it are made again.
//   - FailAtRead(n): the n-th read of a file from then on fails with an
//     I/O error (EIO), as a device reports a sector it cannot read; the
//     reads after it are made again. A read is each request for bytes
//     this layer hands the system (a piece read through the submission
//     ring counts as its own read: while armed, no ring is used).
//   - FailOpenOf(path, error): every open of the file at the Linux path
//     `path` (File::Open) fails with the errno `error`, as a file the
//     process may not write (EACCES) or a process out of descriptors
//     (EMFILE) is refused, until the seam is disarmed (an empty path).
//   - FailWritableOpensIn(folder, error): every open for writing of a
//     file in the folder at the Linux path `folder` fails with the errno
//     `error`, as on a share the station may only read (EACCES); opens
//     for reading are made. Disarmed by an empty path.
//   - RecordFileSteps(recorder): every step is handed to the recorder
//     before it is made, with what it changes, so that a test can rebuild
//     the files as any point of the run left them (and as a power cut
//     leaves them: what was synced, and any part of the rest).
//
// Off (the default) they cost one comparison per step.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::os {

// Arms the kill point at the n-th step from now; 0 disarms it. The steps
// are counted from this call on.
void KillAtFileStep(std::uint64_t n);

// Arms the failure at the n-th step from now; 0 disarms it. The steps are
// counted from this call on.
void FailAtFileStep(std::uint64_t n);

// The steps counted since KillAtFileStep or FailAtFileStep was last called.
std::uint64_t FileStepsTaken();

// Arms the I/O error at the n-th sync from now; 0 disarms it.
void FailAtSync(std::uint64_t n);

// The syncs counted since FailAtSync was last called.
std::uint64_t SyncsTaken();

// Arms the I/O error at the n-th read from now; 0 disarms it.
void FailAtRead(std::uint64_t n);

// The reads counted since FailAtRead was last called.
std::uint64_t ReadsTaken();

// Arms the failure of every open of the file at the Linux path `path` with
// the errno `error`; an empty path disarms it.
void FailOpenOf(std::string_view path, int error);

// Arms the failure of every open for writing of a file in the folder at
// the Linux path `folder` with the errno `error`; an empty path disarms it.
void FailWritableOpensIn(std::string_view folder, int error);

enum class FileStepKind {
  kCreate,      // `path` created (or emptied when it stood)
  kWrite,       // `bytes` written at `offset` of `path`
  kTruncate,    // `path` cut (or grown) to `offset` bytes
  kSync,        // `path` handed to the disk
  kRename,      // `path` renamed to `target`, replacing what stood there
  kErase,       // `path` deleted
  kSyncFolder,  // the folder `path` (its entries) handed to the disk
};

// One step as the recorder receives it; paths are Linux paths.
struct FileStep {
  FileStepKind kind = FileStepKind::kWrite;
  std::string path;
  std::string target;
  std::uint64_t offset = 0;
  std::string_view bytes;
};

// Hands every step to `recorder` before it is made; empty: none.
void RecordFileSteps(std::function<void(const FileStep&)> recorder);

namespace internal {
// Called by this layer before each step. 0: make it; otherwise the errno
// it fails with. The recorder, when set, gets the step (a step on an open
// file names it by `fd`, `path` empty).
int FileStep(FileStepKind kind, int fd, std::string_view path, std::uint64_t offset = 0,
             std::string_view bytes = {}, std::string_view target = {});
// Called by this layer before it opens the file at the Linux path `path`
// (`writing`: for writing): 0, or the errno the open fails with.
int OpenStep(std::string_view path, bool writing);
// Called by this layer before each read: 0, or the errno it fails with.
int ReadStep();
// Whether a read is armed to fail (reads then go one by one).
bool ReadFailureArmed();
}  // namespace internal

}  // namespace platform::os

#include "program/output/document_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/program/output/output_test_util.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using quorvell::DeliveryTarget;
namespace rt = platform::runtime;

// Never shown: a delivery to the shell or through `show` is not wanted here.
bool NoShow(std::string_view) {
  ADD_FAILURE() << "the document was shown";
  return false;
}

TEST(DocumentOutputTest, TheTargetAndNameAfterTheDefaults) {
  struct Case {
    std::string target, fileName;
    std::string wantTarget, wantName;
  };
  const Case cases[] = {
      {"", "", "T", "doc.pdf"},
      {"F", "out.pdf", "F", "out.pdf"},
      {"S", "", "S", "doc.pdf"},
      {"t", "", "t", "doc.pdf"},               // one letter stays as it is, case and all
      {"ab", "", "F", "ab"},                   // two letters are already a name
      {"report.pdf", "other.pdf", "F", "report.pdf"},  // the second name is then ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + "|" + c.fileName);
    const DeliveryTarget to = quorvell::ResolveDeliveryTarget(c.target, c.fileName, "doc.pdf");
    EXPECT_EQ(to.target, c.wantTarget);
    EXPECT_EQ(to.fileName, c.wantName);
  }
}

TEST(DocumentOutputTest, AFailedFileTargetIsReportedWithTheFileClosed) {
  // A device that takes no byte: the write fails. The file must already be
  // closed when the error is reported, since the report breaks out.
  ASSERT_FALSE(outtest::HeldOpen("/dev/full"));
  std::vector<std::string> reported;
  bool heldWhenReported = true;
  const quorvell::WriterErrorReport report = [&](const std::string& text) {
    reported.push_back(text);
    heldWhenReported = outtest::HeldOpen("/dev/full");
    throw rt::Break();
  };
  EXPECT_THROW(quorvell::DeliverDocument({"F", "Z:\\dev\\full"}, false, "%PDF", NoShow, report), rt::Break);
  EXPECT_EQ(reported, std::vector<std::string>{"Error writing output file"});
  EXPECT_FALSE(heldWhenReported);
  EXPECT_FALSE(outtest::HeldOpen("/dev/full"));

  qvtest::TempDir dir;
  const std::string name = dir.path() + "/doc.pdf";
  EXPECT_EQ(quorvell::DeliverDocument({"F", ostest::Win(name)}, false, "%PDF", NoShow, report), "");
  EXPECT_EQ(ostest::ReadNative(name), "%PDF");
  EXPECT_FALSE(outtest::HeldOpen(name));
  EXPECT_EQ(reported.size(), 1u);
}

TEST(DocumentOutputTest, AReportThatReturnsStillEndsTheStep) {
  std::vector<std::string> reported;
  const quorvell::WriterErrorReport report = [&](const std::string& text) { reported.push_back(text); };

  EXPECT_THROW(quorvell::DeliverDocument({"X", "doc.pdf"}, false, "%PDF", NoShow, report), rt::Break);
  EXPECT_THROW(quorvell::DeliverDocument({"T", "doc.pdf"}, true, "", NoShow, report), rt::Break);

  std::string buffer(quorvell::kDocumentBufferLimit - 1, 'x');
  quorvell::AppendToDocumentBuffer(buffer, "y", report);  // exactly full
  EXPECT_THROW(quorvell::AppendToDocumentBuffer(buffer, "z", report), rt::Break);
  EXPECT_EQ(buffer.size(), quorvell::kDocumentBufferLimit);
  EXPECT_EQ(buffer.back(), 'y');

  quorvell::DocumentFile closed;
  std::uint64_t offset = 7;
  EXPECT_THROW(quorvell::WriteDocumentBytes(closed, offset, "abc", report), rt::Break);
  EXPECT_EQ(offset, 7u);

  EXPECT_EQ(reported, (std::vector<std::string>{"Fehler 501: Falsches Outputziel: X",
                                                "Fehler 502: Falsches Outputziel: T",
                                                "Fehler 100: Interner Speicherüberlauf!"_a,
                                                "Fehler 310: Schreibfehler in Ausgabedatei!"}));
}

}  // namespace

namespace {

// A document of many small pieces, as a writer hands them over: more than
// two blocks.
std::vector<std::string> DocumentPieces() {
  std::vector<std::string> pieces;
  for (int i = 0; pieces.size() < 8000; ++i) pieces.push_back(std::to_string(i) + " 0 obj\n<< /Length 44 >>\n");
  return pieces;
}

TEST(DocumentFileTest, GathersThePiecesAndWritesTheSameBytes) {
  qvtest::TempDir dir;
  const std::string name = dir.path() + "/doc.pdf";
  std::vector<std::string> reported;
  const quorvell::WriterErrorReport report = [&](const std::string& text) { reported.push_back(text); };
  // A document for a viewer: created without handing its folder to the disk.
  std::vector<platform::os::FileStepKind> steps;
  platform::os::RecordFileSteps([&steps](const platform::os::FileStep& step) { steps.push_back(step.kind); });
  quorvell::DocumentFile file = quorvell::CreateDocumentFile(ostest::Win(name), report);
  platform::os::RecordFileSteps({});
  EXPECT_EQ(steps, std::vector<platform::os::FileStepKind>{platform::os::FileStepKind::kCreate});
  std::string expected;
  std::uint64_t offset = 0;
  const std::vector<std::string> pieces = DocumentPieces();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    quorvell::WriteDocumentBytes(file, offset, pieces[i], report);
    expected += pieces[i];
    // The file lags behind by less than a block.
    if (i % 50 == 0) {
      ASSERT_LT(expected.size() - ostest::ReadNative(name).size(), quorvell::DocumentFile::kBlockBytes);
    }
  }
  ASSERT_GT(expected.size(), 2 * quorvell::DocumentFile::kBlockBytes);
  EXPECT_EQ(offset, expected.size());
  EXPECT_TRUE(outtest::HeldOpen(name));
  quorvell::CloseDocumentFile(file, report);
  EXPECT_FALSE(outtest::HeldOpen(name));
  EXPECT_EQ(ostest::ReadNative(name), expected);
  // Closing again changes nothing; writing after the close is the error.
  quorvell::CloseDocumentFile(file, report);
  EXPECT_TRUE(reported.empty());
  EXPECT_THROW(quorvell::WriteDocumentBytes(file, offset, "x", report), rt::Break);
  EXPECT_EQ(reported, std::vector<std::string>{"Fehler 310: Schreibfehler in Ausgabedatei!"});
}

TEST(DocumentFileTest, AWriteErrorAtAnyBlockOrAtTheCloseIsTheError310) {
  const std::vector<std::string> pieces = DocumentPieces();
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  const std::uint64_t block = quorvell::DocumentFile::kBlockBytes;
  // The disk fills: before the first block, in the second, in the rest
  // written by the close.
  struct Case {
    std::uint64_t limit;
    bool atClose;
  };
  for (const Case c : {Case{100, false}, Case{block + 100, false}, Case{whole.size() - 10, true}}) {
    const std::uint64_t limit = c.limit;
    SCOPED_TRACE(limit);
    qvtest::TempDir dir;
    const std::string name = dir.path() + "/doc.pdf";
    std::vector<std::string> reported;
    const quorvell::WriterErrorReport report = [&](const std::string& text) { reported.push_back(text); };
    quorvell::DocumentFile file = quorvell::CreateDocumentFile(ostest::Win(name), report);
    std::uint64_t offset = 0;
    bool broke = false;
    {
      qvtest::FileSizeLimit full(limit);
      try {
        for (const std::string& piece : pieces) quorvell::WriteDocumentBytes(file, offset, piece, report);
        quorvell::CloseDocumentFile(file, report);
      } catch (const rt::Break&) {
        broke = true;
      }
      // What the writer's clean-up does after the error.
      file.Close();
    }
    EXPECT_TRUE(broke);
    // The error says why: the disk is full.
    EXPECT_EQ(reported, std::vector<std::string>{"Fehler 310: Schreibfehler in Ausgabedatei!\r\n\r\n" +
                                                 platform::os::ErrorText(platform::os::ErrorCode::kDiskFull) +
                                                 ": " + name});
    // The error came with the block that reached the limit, or the close.
    EXPECT_EQ(offset == whole.size(), c.atClose) << offset;
    EXPECT_GE(offset, limit / block * block);
    EXPECT_FALSE(outtest::HeldOpen(name));
    // The file holds the document up to the limit, nothing else.
    EXPECT_EQ(ostest::ReadNative(name), whole.substr(0, limit));
  }
}

}  // namespace

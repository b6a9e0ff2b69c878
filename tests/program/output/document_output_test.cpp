#include "program/output/document_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/program/output/output_test_util.h"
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

  platform::os::File closed;
  std::uint64_t offset = 7;
  EXPECT_THROW(quorvell::WriteDocumentBytes(closed, offset, "abc", report), rt::Break);
  EXPECT_EQ(offset, 7u);

  EXPECT_EQ(reported, (std::vector<std::string>{"Fehler 501: Falsches Outputziel: X",
                                                "Fehler 502: Falsches Outputziel: T",
                                                "Fehler 100: Interner Speicherüberlauf!"_a,
                                                "Fehler 310: Schreibfehler in Ausgabedatei!"}));
}

}  // namespace

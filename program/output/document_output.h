#pragma once
// The output channel the three document writers (QVHTM, QVPDF, QVRTF) share:
// their error box, the output file of direct mode, the memory buffer of
// buffer mode, and the delivery of the finished document by a target
// letter. Each writer keeps its own fields and its own ERRORMSG; these
// functions take them as arguments, and report through the writer's
// ERRORMSG, which records the text, shows the writer's box and breaks out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/file.h"

namespace quorvell {

// A writer's error report (its ERRORMSG): it never returns.
using WriterErrorReport = std::function<void(const std::string& text)>;

// Records the error in the writer's flag and text, shows prefix + text in a
// task-modal box without owner window (OK only, no icon) under the caption,
// and breaks out with platform::runtime::Break.
[[noreturn]] void ShowWriterError(bool& errorFlag, std::string& errorText, const std::string& text,
                                  std::string_view caption, std::string_view prefix);

// Empty, or nothing but blanks, tabs, carriage returns and line feeds: the
// writers' output primitives write nothing for such a piece.
bool IsBlankPiece(std::string_view text);

// Direct mode: creates the output file, or empties it when it exists; the
// error 101 when it cannot be created.
platform::os::File CreateDocumentFile(const std::string& fileName, const WriterErrorReport& report);
// The text of the error 101 for the file name.
std::string FileNotCreatedText(std::string_view fileName);

// Direct mode: writes the bytes at the offset and moves the offset past
// them; the error 310 when the file is closed or takes fewer bytes.
void WriteDocumentBytes(platform::os::File& file, std::uint64_t& offset, std::string_view bytes,
                        const WriterErrorReport& report);

// Buffer mode: the buffer holds at most this many bytes (inclusive).
inline constexpr std::size_t kDocumentBufferLimit = 64000;
// Appends the text to the buffer; the error 100 when the buffer would pass
// kDocumentBufferLimit, the buffer then keeps what it held.
void AppendToDocumentBuffer(std::string& buffer, std::string_view text, const WriterErrorReport& report);

// The target and file name of a delivery, after the defaults.
struct DeliveryTarget {
  std::string target;
  std::string fileName;
};
// A target of two or more characters is the file name, with the target
// "F"; an empty target means "T", an empty name the writer's default name.
DeliveryTarget ResolveDeliveryTarget(std::string target, std::string fileName, std::string_view defaultName);

// Delivers the finished (closed) document. Targets are compared exactly.
// Direct mode knows only "E": the named file is opened with the shell verb
// "open"; any other target is the error 502. Buffer mode: "C" and "D" do
// nothing, "E" opens the named file with the shell, "F" writes the buffer
// to the named file (closed before a failure is reported), "T" hands the
// buffer to `show` (which writes it to a temporary file and opens that),
// "S" returns the buffer; any other target is the error 501. The result is
// the document for "S", empty for the others.
std::string DeliverDocument(const DeliveryTarget& to, bool direct, const std::string& buffer,
                            bool (*show)(std::string_view document), const WriterErrorReport& report);

}  // namespace quorvell

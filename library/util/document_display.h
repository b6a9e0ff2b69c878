#pragma once
// Showing a document held as one text: it is written to a file in the
// temporary folder named by the tick count ("<tick>.HTM" and so on) and
// opened with its associated program. The file stays while it may still be
// open in its viewer; a document of the same tick count replaces it. The
// documents of the temporary folder are removed at the program's start a
// week after they were written.

#include <string_view>

namespace tessaral {

// True when the document was written completely and its program was
// started. A file that cannot be created or written opens nothing and
// answers false without a message; a failure to open it shows the message
// of MyShExecute.
bool DisplayPDF(std::string_view text);
bool DisplayHTM(std::string_view text);
bool DisplayRTF(std::string_view text);
// The extension is taken as it is given, without the dot.
bool DisplayFRM(std::string_view text, std::string_view extension);

// A document the program writes into the temporary folder (the statements,
// the documents shown above): a name of digits, "." and HTM, PDF or RTF in
// any letter case.
bool IsTempDocumentName(std::string_view name);

// How many days a document stays in the temporary folder.
inline constexpr int kDocumentKeepDays = 7;

// Removes the documents of the temporary folder that were last written more
// than kDocumentKeepDays days before the clock's time. Every other file
// there (a copy of a claim file never saved, above all) is left alone; a
// document that cannot be removed stays, without a message.
void RemoveOldDocuments();

}  // namespace tessaral

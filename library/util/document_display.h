#pragma once
// Showing a document held as one text: it is written to a file in the
// temporary folder named by the tick count ("<tick>.HTM" and so on) and
// opened with its associated program. The file stays; a document of the
// same tick count replaces it.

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

}  // namespace tessaral

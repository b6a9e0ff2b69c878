#pragma once
// The printer entries of win.ini, kept in step with the printing system as
// Windows' spooler keeps them for the programs that read them there:
//   [PrinterPorts]  one key per printer: NAME=CUPS,PORT
//   [Windows]       Device=NAME,CUPS,PORT of the default printer
// "CUPS" stands where Windows names its spooler's driver.

#include <string_view>

#include "platform/os/error.h"

namespace platform::os {

// The driver field of the entries.
inline constexpr std::string_view kSpoolerDriver = "CUPS";

// Asks the installed spooler (printers.h) and brings the entries of the ini
// file in step: printers that are gone lose their keys, the others get
// theirs (a key that already holds the value is left alone), and Device is
// written when the spooler names a default printer among them; other lines
// stay as they are. A printer that an ini entry cannot hold (a name that is
// empty, holds "," "=" or "\", begins with "[" or ";", or has blanks at
// either end) is left out, as Windows refuses such names. When the spooler
// cannot be asked, the file is left alone and its failure returned.
Status UpdatePrinterProfile(std::string_view iniFileName);

}  // namespace platform::os

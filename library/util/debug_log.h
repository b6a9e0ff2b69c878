#pragma once
// Aids for the developer of a program built on the library: a beep that
// waits for a key or a mouse button, a pause that keeps the windows alive,
// value dumps into DUMP.TXT (with a dump of the current work area), the raw
// text log QV.LOG, and debug lines with type tags for a debugger.
//
// DUMP.TXT and QV.LOG lie in the current folder, grow call by call and are
// never truncated. Writing them never reports anything: a file that cannot
// be opened or written leaves the call without effect.

#include <initializer_list>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

// Plays the information sound, then waits until the user releases a key or
// the left or right mouse button. The keys and clicks until then reach no
// window.
void Wait__();

// Waits the number of seconds while handling the window events; 0 returns
// at once without handling any.
void Sleep__(unsigned seconds);

// Appends one line for the value to DUMP.TXT, ended by a carriage return
// alone. With a picture text the value is formatted by Transform; otherwise
// an array gives "** DUMP(array[n]) **", a code block "** DUMP(block) **", a
// text itself, a date the text of sDate with its default picture, a logical
// "True" or "False", a number its text without blanks, an object
// "** DUMP(object) **", nil "** DUMP(nul) **" and a symbol its name. A
// prefix text goes in front, a suffix text behind.
void Dump(const platform::runtime::Value& value, const platform::runtime::Value& picture = {},
          const platform::runtime::Value& prefix = {}, const platform::runtime::Value& suffix = {});

// Appends the state of the current work area to DUMP.TXT: an empty line,
// "[alias]", "Area=", "RecNo=", "LastRec=", "Filter=", "Index Ord=",
// "Index Key=", "index Ext=", "fields=", "EOF=" and "BOF=", one line each;
// "dbDump(*empty*)" alone when the area holds no table. Work areas have no
// filters here, so "Filter=" stays empty.
void dbdump();

// Appends the text and a carriage return and line feed to QV.LOG.
void OutToFile(std::string_view text);

// Sends one debug line per value to OutputDebugString32: a type tag, the
// value as text, carriage return and line feed ("N     5", "C      4 Test",
// "L     TRUE", "D     05.03.2024", "O     <class>", "S     <name>", "B"
// for a code block, "NIL" for nil, "???" for anything else). When the first
// value is an array, the line "A <count>" follows for it and then its
// elements, each as a call of its own (nested arrays likewise); further
// values are then ignored.
void dOut_(platform::runtime::Args values);
void dOut_(std::initializer_list<platform::runtime::Value> values);

// Sends the text, up to its first zero byte, to the debug output
// (platform/os/debug.h).
void OutputDebugString32(std::string_view text);

}  // namespace tessaral

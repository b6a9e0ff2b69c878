#pragma once
// The program's window that a box or a waiting window without owner stands
// over.

class QWidget;

namespace platform::gui {

// The active window; while none is active (a box or a waiting window has
// just closed and the window system has not yet given the activation back),
// the program's main window. A window that is hidden or is `except` does
// not count. Null when there is neither.
QWidget* ProgramWindow(const QWidget* except = nullptr);

// Makes the window the program's main window (the shell window does so for
// itself); it stays so until another one is made it or it is gone.
void SetProgramMainWindow(QWidget* window);

}  // namespace platform::gui

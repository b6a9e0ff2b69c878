#pragma once
// The library's start procedure: files the objects that the standard
// controls and the dialogs share in the global registry, once per process,
// before the first window of the library opens.
//   EDITFONT       Courier New, 9 points: the font of edits and combo boxes
//   BRUSHFOCUS     RGB 200, 200, 255: the background of a focused field
//   BRUSHNOTFOCUS  the predefined colour 7: unfocused and read-only fields
//   BRUSHWINDOW    RGB 230, 230, 230: the background of dialogs and labels
// The application object's shut-down releases them (AxitGlobal).

namespace tessaral {

void Start__();

// Makes the library's classes that are created by name known to the class
// registry (its picture classes and windows) and adds the library's methods
// to the platform's classes (Control:DynAlignment and its kin).
void RegisterLibraryClasses();

}  // namespace tessaral

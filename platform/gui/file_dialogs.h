#pragma once
// The platform's open-file and save-as dialogs (OPENDIALOG, SAVEASDIALOG).
// Names come and go as Windows paths; the real presenter shows a modal
// QFileDialog over the Linux folders behind them. Tests install a presenter
// that answers from a script, so no test waits on a dialog.
//
// The dialogs are objects with class tables of their own, to which modules
// add methods (a help button's HELP). A dialog whose class answers HELP
// shows a "Hilfe" button that sends it, the dialog staying open.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/object.h"

class QFileDialog;
class QWidget;

namespace platform::gui {

class Window;

enum class FileDialogKind { Open, SaveAs };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QWidget* owner = nullptr;
  std::string caption;        // Windows-1252 text
  std::string initialFolder;  // a Windows path; empty: the current folder
  std::string initialName;    // for example "*.dbf"
  // {pattern, description} rows, for example {"*.DBF", "Forderungsdatei *.DBF"}.
  std::vector<std::pair<std::string, std::string>> filters;
  bool hideReadOnly = false;  // the read-only check box is hidden
  // Given to a chosen name that does not end in it (in any letter case),
  // for example "DBF": "Akte.txt" and "Meier GmbH & Co. KG" get ".DBF"; a
  // chosen file to be opened that exists keeps its name. Empty: names stay
  // as chosen.
  std::string defaultExtension;
  // The dialog object being shown (valid while it is shown); null for a
  // dialog shown without one.
  runtime::Object* dialog = nullptr;
};

struct FileDialogAnswer {
  std::string fileName;   // the chosen Windows path; empty when cancelled
  bool readOnly = false;  // the read-only answer
};

class FileDialogPresenter {
 public:
  virtual ~FileDialogPresenter() = default;
  virtual FileDialogAnswer Show(const FileDialogRequest& request) = 0;
};

FileDialogPresenter& GetFileDialogPresenter();

class ScopedFileDialogPresenter {
 public:
  explicit ScopedFileDialogPresenter(FileDialogPresenter& presenter);
  ~ScopedFileDialogPresenter();
  ScopedFileDialogPresenter(const ScopedFileDialogPresenter&) = delete;
  ScopedFileDialogPresenter& operator=(const ScopedFileDialogPresenter&) = delete;

 private:
  FileDialogPresenter* previous_;
};

// Qt's own file dialog (never the desktop's) for the request, not shown yet:
// caption, filters, folder, name, the help button; its list of files shows
// sizes and dates in German forms whatever LANG says, a file a filter
// matches is of the filter's type (its description without the pattern,
// "Forderungsdatei"), and its columns are as wide as their texts. Opening,
// a name typed without the default extension or in another letter case
// finds the file that saving under that name writes. Whether a save
// overwrites is asked by StandardFileDialog::Show, of the name the file
// gets, not by Qt of the name as typed.
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request);

// A modal QFileDialog made by MakeFileDialog. A chosen file that
// has no Windows path is refused with the path layer's message in an
// information box, and the dialog stays open.
class QtFileDialogPresenter : public FileDialogPresenter {
 public:
  FileDialogAnswer Show(const FileDialogRequest& request) override;
};

// Answers from a script, in order, and records every request; an empty
// script answers as a cancel.
class ScriptedFileDialogPresenter : public FileDialogPresenter {
 public:
  void Answer(FileDialogAnswer answer) { script_.push_back(std::move(answer)); }
  FileDialogAnswer Show(const FileDialogRequest& request) override;
  const std::vector<FileDialogRequest>& Requests() const { return requests_; }

 private:
  std::deque<FileDialogAnswer> script_;
  std::vector<FileDialogRequest> requests_;
};

// Shows the dialog through the installed presenter, owned by the window.
// A chosen name gets the request's default extension as the request says.
FileDialogAnswer ShowFileDialog(FileDialogRequest request, const Window* owner);

// The name of the existing file (not a folder) that a Windows path names
// in any letter case, as it is spelled on the disk ("Akte Meier.dbf");
// nullopt when there is none. A save-as dialog's caller asks with it
// before it writes over a file.
std::optional<std::string> ExistingFileName(const std::string& windowsPath);

// The Windows path with "." and the extension added unless it already ends
// in them, in any letter case (a "." elsewhere in its last component
// begins no extension); with an empty extension, the path as it is.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// A file dialog as an object: made with its owner window and initial file
// name, given its caption, filters and initial folder, then shown.
class StandardFileDialog : public runtime::Object {
 public:
  StandardFileDialog(FileDialogKind kind, const Window* owner, std::string initialName);

  static runtime::ClassInfo& StaticClass();  // "STANDARDFILEDIALOG"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  void SetCaption(std::string caption) { request_.caption = std::move(caption); }
  // {pattern, description} rows; the first is selected.
  void SetFilter(std::vector<std::pair<std::string, std::string>> filters) { request_.filters = std::move(filters); }
  void SetInitialFolder(std::string folder) { request_.initialFolder = std::move(folder); }
  // The read-only check box hidden (true) or shown.
  void SetHideReadOnly(bool hide) { request_.hideReadOnly = hide; }
  // The extension a name typed without one gets ("DBF").
  void SetDefaultExtension(std::string extension) { request_.defaultExtension = std::move(extension); }

  // Saving: the chosen names the dialog asks of before one that names an
  // existing file (in any letter case, with the default extension added)
  // is written over. Unset, it asks of every such name; a caller that asks
  // itself, or refuses some names unasked, tells which.
  void SetOverwriteQuestion(std::function<bool(const std::string& chosen)> asks) {
    overwriteAsked_ = std::move(asks);
  }

  // Shows the dialog modally; true when the user chose a file. Saving over
  // an existing file asks "Die Datei … existiert bereits. Soll sie
  // überschrieben werden?" ("Nein" the default); "Nein" shows the dialog
  // again in that folder with the name as chosen.
  bool Show();
  // The chosen Windows path; empty before Show and after a cancel.
  const std::string& FileName() const { return answer_.fileName; }
  bool ReadOnly() const { return answer_.readOnly; }
  const FileDialogRequest& Request() const { return request_; }

 private:
  FileDialogRequest request_;
  const Window* owner_;
  FileDialogAnswer answer_;
  std::function<bool(const std::string&)> overwriteAsked_;
};

class OPENDIALOG : public StandardFileDialog {
 public:
  OPENDIALOG(const Window* owner, std::string initialName)
      : StandardFileDialog(FileDialogKind::Open, owner, std::move(initialName)) {}
  static runtime::ClassInfo& StaticClass();  // "OPENDIALOG"
  runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class SAVEASDIALOG : public StandardFileDialog {
 public:
  SAVEASDIALOG(const Window* owner, std::string initialName)
      : StandardFileDialog(FileDialogKind::SaveAs, owner, std::move(initialName)) {}
  static runtime::ClassInfo& StaticClass();  // "SAVEASDIALOG"
  runtime::ClassInfo& Class() const override { return StaticClass(); }
};

}  // namespace platform::gui

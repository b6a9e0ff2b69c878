#pragma once
// The platform's open-file and save-as dialogs (OPENDIALOG, SAVEASDIALOG).
// Names come and go as Windows paths; the real presenter shows a modal
// QFileDialog over the Linux folders behind them. Tests install a presenter
// that answers from a script, so no test waits on a dialog.

#include <deque>
#include <string>
#include <utility>
#include <vector>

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

// A modal QFileDialog. A chosen file that has no Windows path gives the
// empty answer (as a cancel).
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
FileDialogAnswer ShowFileDialog(FileDialogRequest request, const Window* owner);

}  // namespace platform::gui

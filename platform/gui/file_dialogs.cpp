#include "platform/gui/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QThread>

#include "platform/gui/qt_text.h"
#include "platform/gui/window.h"
#include "platform/os/path.h"

namespace platform::gui {

namespace {

QtFileDialogPresenter& RealPresenter() {
  static QtFileDialogPresenter real;
  return real;
}

FileDialogPresenter*& Installed() {
  static FileDialogPresenter* installed = &RealPresenter();
  return installed;
}

}  // namespace

FileDialogPresenter& GetFileDialogPresenter() { return *Installed(); }

ScopedFileDialogPresenter::ScopedFileDialogPresenter(FileDialogPresenter& presenter) : previous_(Installed()) {
  Installed() = &presenter;
}

ScopedFileDialogPresenter::~ScopedFileDialogPresenter() { Installed() = previous_; }

FileDialogAnswer QtFileDialogPresenter::Show(const FileDialogRequest& request) {
  if (QApplication::instance() == nullptr || QThread::currentThread() != QApplication::instance()->thread()) {
    return {};
  }
  QFileDialog dialog(request.owner, ToQString(request.caption));
  dialog.setAcceptMode(request.kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.kind == FileDialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, false);
  QStringList filters;
  for (const auto& [pattern, description] : request.filters) {
    // Linux names are case-sensitive: the pattern matches either case.
    const QString upper = ToQString(pattern).toUpper();
    const QString lower = ToQString(pattern).toLower();
    filters << ToQString(description) + " (" + upper + " " + lower + ")";
  }
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.initialFolder.empty()) {
    if (auto folder = os::ResolvePath(request.initialFolder); folder.ok()) {
      dialog.setDirectory(QString::fromStdString(folder.value().native));
    }
  }
  if (request.kind == FileDialogKind::SaveAs && request.initialName.find('*') == std::string::npos) {
    dialog.selectFile(ToQString(request.initialName));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  auto windows = os::WindowsPathOf(dialog.selectedFiles().front().toStdString());
  if (!windows.ok()) return {};
  return {windows.value(), false};
}

FileDialogAnswer ScriptedFileDialogPresenter::Show(const FileDialogRequest& request) {
  requests_.push_back(request);
  if (script_.empty()) return {};
  FileDialogAnswer answer = std::move(script_.front());
  script_.pop_front();
  return answer;
}

FileDialogAnswer ShowFileDialog(FileDialogRequest request, const Window* owner) {
  if (owner != nullptr) request.owner = owner->Handle();
  return GetFileDialogPresenter().Show(request);
}

}  // namespace platform::gui

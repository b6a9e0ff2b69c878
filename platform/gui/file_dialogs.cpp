#include "platform/gui/file_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QTreeView>

#include "platform/gui/box.h"
#include "platform/gui/protect.h"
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

// The file dialog refuses a chosen file whose Linux name Windows-1252
// cannot spell: the path layer's message shows in an information box and
// the dialog stays open for another choice. Folders are entered as usual.
class WindowsNameFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.front()).isDir()) {
      auto windows = os::WindowsPathOf(files.front().toStdString());
      if (!windows.ok()) {
        INFOBOX(this, FromQString(windowTitle()), windows.status().message()).Show();
        return;
      }
    }
    QFileDialog::accept();
  }
};

// Qt's file list writes sizes and dates in the forms of the system's locale,
// which LANG decides ("Dec 15, 2026" under C.UTF-8): these columns show the
// German forms whatever LANG says, the dates with the century as every
// date of the program.
class GermanFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale german(QLocale::German, QLocale::Germany);
    switch (index.column()) {
      case kSizeColumn:
        if (files->isDir(source)) break;
        return german.formattedDataSize(files->size(source));
      case kDateColumn:
        return german.toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
      default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  static constexpr int kSizeColumn = 1;
  static constexpr int kDateColumn = 3;
};

}  // namespace

FileDialogPresenter& GetFileDialogPresenter() { return *Installed(); }

ScopedFileDialogPresenter::ScopedFileDialogPresenter(FileDialogPresenter& presenter) : previous_(Installed()) {
  Installed() = &presenter;
}

ScopedFileDialogPresenter::~ScopedFileDialogPresenter() { Installed() = previous_; }

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request) {
  auto dialog = std::make_unique<WindowsNameFileDialog>(request.owner, ToQString(request.caption));
  dialog->setAcceptMode(request.kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog->setFileMode(request.kind == FileDialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt's own dialog: it checks a choice before it closes, speaks the
  // translations the program loads and can take a help button.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setProxyModel(new GermanFileColumns(dialog.get()));
  // The columns of the detail view take the width their captions and texts
  // need; the name column takes the rest.
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  if (request.dialog != nullptr && request.dialog->hasMethod("HELP")) {
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
      QPushButton* button = buttons->addButton(ToQString("Hilfe"), QDialogButtonBox::HelpRole);
      runtime::Object* object = request.dialog;
      QObject::connect(button, &QPushButton::clicked, dialog.get(),
                       [object] { Protect([&] { object->send("HELP"); }); });
    }
  }
  QStringList filters;
  for (const auto& [pattern, description] : request.filters) {
    // Linux names are case-sensitive: the pattern matches either case.
    const QString upper = ToQString(pattern).toUpper();
    const QString lower = ToQString(pattern).toLower();
    filters << ToQString(description) + " (" + upper + " " + lower + ")";
  }
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  if (!request.initialFolder.empty()) {
    if (auto folder = os::ResolvePath(request.initialFolder); folder.ok()) {
      dialog->setDirectory(QString::fromStdString(folder.value().native));
    }
  }
  if (request.kind == FileDialogKind::SaveAs && request.initialName.find('*') == std::string::npos) {
    dialog->selectFile(ToQString(request.initialName));
  }
  return dialog;
}

FileDialogAnswer QtFileDialogPresenter::Show(const FileDialogRequest& request) {
  if (QApplication::instance() == nullptr || QThread::currentThread() != QApplication::instance()->thread()) {
    return {};
  }
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  auto windows = os::WindowsPathOf(dialog->selectedFiles().front().toStdString());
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
  FileDialogAnswer answer = GetFileDialogPresenter().Show(request);
  if (!answer.fileName.empty()) answer.fileName = WithDefaultExtension(answer.fileName, request.defaultExtension);
  return answer;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart >= path.size() || path.find('.', nameStart) != std::string::npos) return path;
  return path + "." + extension;
}

StandardFileDialog::StandardFileDialog(FileDialogKind kind, const Window* owner, std::string initialName)
    : owner_(owner) {
  request_.kind = kind;
  request_.initialName = std::move(initialName);
}

runtime::ClassInfo& StandardFileDialog::StaticClass() {
  static runtime::ClassInfo info("STANDARDFILEDIALOG", &runtime::Object::StaticClass());
  return info;
}

bool StandardFileDialog::Show() {
  FileDialogRequest request = request_;
  request.dialog = this;
  answer_ = ShowFileDialog(std::move(request), owner_);
  return !answer_.fileName.empty();
}

runtime::ClassInfo& OPENDIALOG::StaticClass() {
  static runtime::ClassInfo info("OPENDIALOG", &StandardFileDialog::StaticClass());
  return info;
}

runtime::ClassInfo& SAVEASDIALOG::StaticClass() {
  static runtime::ClassInfo info("SAVEASDIALOG", &StandardFileDialog::StaticClass());
  return info;
}

}  // namespace platform::gui

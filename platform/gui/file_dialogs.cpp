#include "platform/gui/file_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTreeView>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/staged_file.h"
#include "platform/gui/box.h"
#include "platform/gui/protect.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/window.h"
#include "platform/os/path.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::gui {

namespace {

QtFileDialogPresenter& RealFileDialogPresenter() {
  static QtFileDialogPresenter real;
  return real;
}

FileDialogPresenter*& InstalledFileDialogs() {
  static FileDialogPresenter* installed = &RealFileDialogPresenter();
  return installed;
}

// A table whose whole write stopped after the step that placed it stands
// under its name only once the placing is finished: the folder's tables
// are finished before the dialog lists them or looks for a chosen name.
// One run of a dialog looks through each folder once, however often it
// shows the folder, enters it or takes a name in it: a look lists the
// folder, which takes its time where it holds many files.
class FoldersLooked {
 public:
  // `folder`: a Windows path.
  void LookThrough(const std::string& folder) {
    std::string key = runtime::Upper(folder);
    if (key.empty() || key.back() != '\\') key += '\\';
    if (!folders_.insert(key).second) return;
    dbf::FinishStoppedPlacingsIn(folder);
  }
  // `folder`: a Linux path; nothing for a name Windows cannot spell.
  void LookThrough(const QString& folder) {
    auto windows = os::WindowsPathOf(folder.toStdString());
    if (windows.ok()) LookThrough(windows.value());
  }

 private:
  std::set<std::string> folders_;  // upper-cased, each with its closing "\\"
};

// The folders looked through by the run of a file dialog under way
// (ShowFileDialog); null while none is.
std::shared_ptr<FoldersLooked>& CurrentRunsFolders() {
  static std::shared_ptr<FoldersLooked> folders;
  return folders;
}

// One run of a file dialog: from its showing to the answer taken.
class FileDialogRun {
 public:
  FileDialogRun() : previous_(std::exchange(CurrentRunsFolders(), std::make_shared<FoldersLooked>())) {}
  ~FileDialogRun() { CurrentRunsFolders() = std::move(previous_); }
  FileDialogRun(const FileDialogRun&) = delete;
  FileDialogRun& operator=(const FileDialogRun&) = delete;
  FoldersLooked& Folders() { return *CurrentRunsFolders(); }

 private:
  std::shared_ptr<FoldersLooked> previous_;
};

// The existing file a name names once the default extension is added, in
// any letter case, as the path layer finds it; nullopt when there is none.
std::optional<os::HostPath> ExistingFileAsSaved(const std::string& windowsPath, const std::string& extension) {
  auto found = os::ResolvePath(WithDefaultExtension(windowsPath, extension));
  if (!found || !found->exists || QFileInfo(QString::fromStdString(found->native)).isDir()) return std::nullopt;
  return *found;
}

// The file dialog refuses a chosen file whose Linux name Windows-1252
// cannot spell: the path layer's message shows in an information box and
// the dialog stays open for another choice. Folders are entered as usual.
// Opening, a name typed without its extension, or in another letter case,
// finds the file that saving under that name writes.
class WindowsNameFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void SetDefaultExtension(std::string extension) { defaultExtension_ = std::move(extension); }
  // The folders looked through: the run's under way, else the dialog's own.
  FoldersLooked& Folders() {
    if (!folders_) folders_ = CurrentRunsFolders() ? CurrentRunsFolders() : std::make_shared<FoldersLooked>();
    return *folders_;
  }

  // Qt's dialog offers "Öffnen" only for a name that exists as typed: it is
  // offered too for a name that names a file as saving would name it.
  void OfferNamesAsSaved() {
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (name == nullptr || buttons == nullptr) return;
    connect(name, &QLineEdit::textChanged, this, [this, buttons] {
      QPushButton* open = buttons->button(QDialogButtonBox::Open);
      if (fileMode() == QFileDialog::ExistingFile && open != nullptr && !open->isEnabled() && FileAsSaved())
        open->setEnabled(true);
    });
  }

  void accept() override {
    if (const QStringList chosen = selectedFiles(); !chosen.isEmpty() && !QFileInfo(chosen.front()).isDir())
      Folders().LookThrough(QFileInfo(chosen.front()).absolutePath());
    if (fileMode() == QFileDialog::ExistingFile) {
      // The name field takes the file's name (Qt's selectFile leaves a field
      // that has the focus as it is).
      auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (auto found = FileAsSaved(); found && name != nullptr) {
        const QFileInfo file(QString::fromStdString(found->native));
        name->setText(file.absolutePath() == directory().absolutePath() ? file.fileName() : file.absoluteFilePath());
      }
    }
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

 private:
  // The file the typed name names as saving would name it, where the name
  // as typed names none.
  std::optional<os::HostPath> FileAsSaved() const {
    const QStringList files = selectedFiles();
    if (files.isEmpty() || QFileInfo::exists(files.front())) return std::nullopt;
    auto windows = os::WindowsPathOf(files.front().toStdString());
    if (!windows.ok()) return std::nullopt;
    return ExistingFileAsSaved(windows.value(), defaultExtension_);
  }

  std::string defaultExtension_;
  std::shared_ptr<FoldersLooked> folders_;
};

// Qt's file list writes sizes and dates in the forms of the system's locale,
// which LANG decides ("Dec 15, 2026" under C.UTF-8): these columns show the
// German forms whatever LANG says, the dates with the century as every
// date of the program.
// The type column names a file a filter matches by the filter's type, the
// description without its pattern ("Forderungsdatei" for "Forderungsdatei
// *.DBF"), instead of the desktop's name for the extension.
class GermanFileColumns : public QIdentityProxyModel {
 public:
  GermanFileColumns(const std::vector<std::pair<std::string, std::string>>& filters, QObject* parent)
      : QIdentityProxyModel(parent) {
    for (const auto& [pattern, description] : filters) {
      QString type = ToQString(description);
      type.remove(ToQString(pattern), Qt::CaseInsensitive);
      type = type.trimmed();
      if (type.isEmpty()) continue;
      types_.push_back({QRegularExpression::fromWildcard(ToQString(pattern), Qt::CaseInsensitive), type});
    }
  }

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
      case kTypeColumn:
        if (files->isDir(source)) break;
        for (const auto& [pattern, type] : types_)
          if (pattern.match(files->fileName(source.siblingAtColumn(0))).hasMatch()) return type;
        break;
      default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  static constexpr int kSizeColumn = 1;
  static constexpr int kTypeColumn = 2;
  static constexpr int kDateColumn = 3;
  std::vector<std::pair<QRegularExpression, QString>> types_;
};

}  // namespace

FileDialogPresenter& GetFileDialogPresenter() { return *InstalledFileDialogs(); }

ScopedFileDialogPresenter::ScopedFileDialogPresenter(FileDialogPresenter& presenter) : previous_(InstalledFileDialogs()) {
  InstalledFileDialogs() = &presenter;
}

ScopedFileDialogPresenter::~ScopedFileDialogPresenter() { InstalledFileDialogs() = previous_; }

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request) {
  auto dialog = std::make_unique<WindowsNameFileDialog>(request.owner, ToQString(request.caption));
  dialog->setAcceptMode(request.kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog->setFileMode(request.kind == FileDialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->SetDefaultExtension(request.defaultExtension);
  // Whether a save overwrites is for the caller to ask, of the name the
  // file gets once its extension is added (ExistingFileName), not for Qt
  // of the name as typed.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  // Qt's own dialog: it checks a choice before it closes, speaks the
  // translations the program loads and can take a help button.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setProxyModel(new GermanFileColumns(request.filters, dialog.get()));
  dialog->OfferNamesAsSaved();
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
  // Each folder the dialog lists, its tables finished first.
  WindowsNameFileDialog* named = dialog.get();
  QObject::connect(named, &QFileDialog::directoryEntered, named,
                   [named](const QString& folder) { named->Folders().LookThrough(folder); });
  if (!request.initialFolder.empty()) {
    if (auto folder = os::ResolvePath(request.initialFolder); folder.ok()) {
      named->Folders().LookThrough(QString::fromStdString(folder.value().native));
      dialog->setDirectory(QString::fromStdString(folder.value().native));
    }
  } else {
    named->Folders().LookThrough(dialog->directory().absolutePath());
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
  FileDialogRun run;
  FileDialogAnswer answer = GetFileDialogPresenter().Show(request);
  if (answer.fileName.empty()) return answer;
  if (request.kind == FileDialogKind::Open) {
    // A table whose placing stopped is found under its name once finished
    // (where the dialog has not looked through its folder yet).
    const std::size_t slash = answer.fileName.find_last_of("\\/:");
    if (slash != std::string::npos) run.Folders().LookThrough(answer.fileName.substr(0, slash + 1));
  }
  // A file chosen to be opened is the file it names, whatever its
  // extension.
  if (request.kind == FileDialogKind::Open && ExistingFileName(answer.fileName)) return answer;
  answer.fileName = WithDefaultExtension(answer.fileName, request.defaultExtension);
  return answer;
}

std::optional<std::string> ExistingFileName(const std::string& windowsPath) {
  auto found = ExistingFileAsSaved(windowsPath, std::string());
  if (!found) return std::nullopt;
  return found->windows.substr(found->windows.find_last_of('\\') + 1);
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart >= path.size()) return path;
  // A dot inside a name ("Meier GmbH & Co. KG") begins no extension.
  const std::string ending = "." + runtime::Upper(extension);
  if (path.size() - nameStart >= ending.size() && runtime::Upper(path.substr(path.size() - ending.size())) == ending)
    return path;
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
  for (;;) {
    answer_ = ShowFileDialog(request, owner_);
    const std::string& chosen = answer_.fileName;
    if (request.kind != FileDialogKind::SaveAs || chosen.empty()) break;
    if (overwriteAsked_ && !overwriteAsked_(chosen)) break;
    const std::optional<std::string> existing = ExistingFileName(chosen);
    if (!existing) break;
    TEXTBOX question(owner_ != nullptr ? owner_->Handle() : nullptr, request.caption,
                     "Die Datei " + *existing + " existiert bereits. Soll sie überschrieben werden?"_a,
                     kBoxYesNo | kBoxDefaultButton2 | kBoxIconExclamation);
    if (question.Show() == BoxReply::Yes) break;
    // "Nein", the default, gives the dialog back in the same folder with
    // the name as typed, for another name.
    const std::size_t slash = chosen.find_last_of('\\');
    request.initialFolder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    request.initialName = chosen.substr(slash == std::string::npos ? 0 : slash + 1);
  }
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

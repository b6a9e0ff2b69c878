/*
 * Finds resources in the Qt resource tree by matching file names without extension, ignoring case,
 * inside the folder for the module and kind. ReadResource then reads the found file whole.
 */
#include "platform/gui/resource.h"

#include <QDir>
#include <QFile>

#include "platform/gui/qt_text.h"

namespace platform::gui {
namespace {

QString Folder(ResourceKind kind, Module module) {
  // Library resources lie under :/lib/, all others under :/app/.
  const QString root = module == Module::Library ? QStringLiteral(":/lib/") : QStringLiteral(":/app/");
  switch (kind) {
    case ResourceKind::Template: return root + QStringLiteral("templates");
    case ResourceKind::Icon: return root + QStringLiteral("icons");
    case ResourceKind::Cursor: return root + QStringLiteral("cursors");
    case ResourceKind::Bitmap: return root + QStringLiteral("bitmaps");
  }
  return root;
}

}  // namespace

std::optional<QString> FindResource(ResourceKind kind, const ResourceId& id) {
  // Surrounding blanks are dropped, and an empty name finds nothing.
  const QString wanted = ToQString(id.name).trimmed();
  if (wanted.isEmpty()) return std::nullopt;
  const QDir dir(Folder(kind, id.module));
  // Names are sorted, so that of two files with the same name the choice
  // does not depend on the order the resources were compiled in.
  const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
  for (const QString& entry : entries) {
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is cut: "A.b.png" matches the name "a.b", and a file without a dot
    // matches by its whole name.
    const QString base = dot < 0 ? entry : entry.left(dot);
    if (base.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  }
  return std::nullopt;
}

std::optional<QByteArray> ReadResource(ResourceKind kind, const ResourceId& id) {
  const auto path = FindResource(kind, id);
  if (!path) return std::nullopt;
  QFile file(*path);
  // A file that cannot be opened counts as missing.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace platform::gui

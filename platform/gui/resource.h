#pragma once
// Resources compiled into the binaries: dialog templates and pictures.
//
// The files live in resources/lib/ (the library's module) and
// resources/app/ (the program's), one folder per kind:
//   templates/  dialog templates, NAME.dlg (see dialog_template.h)
//   icons/      icons: .png, .ico or .bmp
//   cursors/    mouse pointers: .cur (hot spot from the file) or .png
//               (hot spot in the centre)
//   bitmaps/    bitmaps: .bmp or .png
// platform/gui/CMakeLists.txt compiles the library's tree into the Qt
// resource system under ":/lib/", program/app/CMakeLists.txt the program's
// under ":/app/" (the library carries none of the program's); a test
// program may add its own files under the same prefixes
// (tests/<folder>/resources/). A resource is found by its name without
// extension, regardless of case, and only in the module it is asked of:
// the library's forms never see the program's pictures.

#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

namespace platform::gui {

enum class Module { Library, Program };

enum class ResourceKind { Template, Icon, Cursor, Bitmap };

struct ResourceId {
  std::string name;  // Windows-1252; compared without case
  Module module = Module::Program;

  static ResourceId Library(std::string name) { return {std::move(name), Module::Library}; }
  static ResourceId Program(std::string name) { return {std::move(name), Module::Program}; }
};

// The Qt resource path of a resource (":/lib/icons/IcoQv1.png"), or nullopt
// when the module holds none of that kind and name.
std::optional<QString> FindResource(ResourceKind kind, const ResourceId& id);

// The bytes of a resource; nullopt when it does not exist.
std::optional<QByteArray> ReadResource(ResourceKind kind, const ResourceId& id);

}  // namespace platform::gui

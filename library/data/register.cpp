#include "library/data/register.h"

#include "library/data/db_dynamic.h"
#include "library/data/db_shell_server.h"

namespace tessaral {

namespace rt = platform::runtime;

void RegisterTableServerClasses() {
  rt::ClassRegistry::Register("DBDYNAMIC", [](rt::Args a) {
    return std::make_shared<dbDynamic>(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3));
  });
  rt::ClassRegistry::Register("DBSHELLSERVER", [](rt::Args) { return std::make_shared<dbShellServer>(); });
}

}  // namespace tessaral

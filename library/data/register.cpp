/*
 * Gives rt::ClassRegistry one factory per class name. Each lambda reads the call's arguments by
 * position through rt::Arg and returns the new object in a std::shared_ptr, so code that knows
 * only the name can create a table server or job window without naming its type.
 */
#include "library/data/register.h"

#include "library/data/array_server.h"
#include "library/data/db_buf_server.h"
#include "library/data/db_dynamic.h"
#include "library/data/db_shell_server.h"
#include "library/data/record_locks.h"
#include "library/data/rebuild_jobs.h"

namespace tessaral {

namespace rt = platform::runtime;

void RegisterTableServerClasses() {
  rt::ClassRegistry::Register("DBDYNAMIC", [](rt::Args a) {
    return std::make_shared<dbDynamic>(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3));
  });
  rt::ClassRegistry::Register("DBSHELLSERVER", [](rt::Args) { return std::make_shared<dbShellServer>(); });
  rt::ClassRegistry::Register("DBBUFSERVER", [](rt::Args a) {
    return std::make_shared<DbBufServer>(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3));
  });
  rt::ClassRegistry::Register("ARRAYSERVER",
                              [](rt::Args a) { return std::make_shared<ArrayServer>(rt::Arg(a, 0), rt::Arg(a, 1)); });
  // The windows of the long table jobs, each {owner}.
  rt::ClassRegistry::Register("PROGRESSBARWINDOW", [](rt::Args a) {
    // Only the raw pointer of the first argument's object reaches the window as its owner; the
    // second argument passes through unchanged.
    return std::make_shared<ProgressBarWindow>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1));
  });
  rt::ClassRegistry::Register("SUB_PROGRESS",
                              [](rt::Args a) { return std::make_shared<Sub_Progress>(rt::Arg(a, 0).AsObject().get()); });
  rt::ClassRegistry::Register("LOCK_PROGRESS",
                              [](rt::Args a) { return std::make_shared<Lock_Progress>(rt::Arg(a, 0).AsObject().get()); });
}

}  // namespace tessaral

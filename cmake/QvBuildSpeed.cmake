# Unity builds, precompiled headers and the compiler cache.
#
# Each target compiles its .cpp files in groups: CMake's unity build includes
# up to QV_UNITY_BATCH of them in one translation unit, so that the headers
# they share are parsed, and the inline code they share compiled, once per
# group instead of once per file. The files of one target therefore never
# define the same name twice, not even in an anonymous namespace. A build
# folder configured with -DCMAKE_UNITY_BUILD=OFF compiles file by file.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
set(QV_UNITY_BATCH 8 CACHE STRING "Source files per translation unit of the unity build")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
# A class of one file of a group that uses a type of another file's anonymous
# namespace (a test fixture) is what this warning is about in headers; in a
# group it says nothing.
if(CMAKE_UNITY_BUILD)
  add_compile_options(-Wno-subobject-linkage)
endif()

# Most of a translation unit's compile time goes into the standard and Qt
# headers it includes. Each layer and each test program compiles with one
# precompiled set of them:
#   STD       the standard library: platform runtime, os, dbf and data, the
#             library's utilities and data servers, and the program's
#             calculation and documents (most of whose files use no Qt)
#   QT        STD and the Qt Widgets headers most files use: the GUI layer,
#             the library's dialogs and shell, and the application
#   STD_TEST  STD and GoogleTest: the tests of the STD layers and of the
#             source tree
#   QT_TEST   QT and GoogleTest: the tests of the QT layers
# A set's header is made once for each kind of code (see qv_precompile) and
# shared by all targets of that kind.

# A build folder configured with -DQV_PRECOMPILED_HEADERS=OFF compiles
# without them (each file then includes its headers as it names them).
option(QV_PRECOMPILED_HEADERS "Compile each target with the precompiled headers of its set" ON)

set(QV_PCH_STD
    <algorithm> <array> <cstddef> <cstdint> <cstring> <functional> <map> <memory> <optional>
    <span> <string> <string_view> <unordered_map> <utility> <vector>)
set(QV_PCH_QT ${QV_PCH_STD}
    <QApplication> <QCoreApplication> <QEvent> <QFontMetrics> <QKeyEvent> <QLabel> <QLineEdit>
    <QMenu> <QMetaObject> <QMouseEvent> <QObject> <QPainter> <QPointer> <QPushButton> <QString>
    <QTimer> <QWidget>)
set(QV_PCH_STD_TEST ${QV_PCH_STD} <filesystem> <gtest/gtest.h>)
set(QV_PCH_QT_TEST ${QV_PCH_QT} <filesystem> <gtest/gtest.h>)

# The layers most of whose files use Qt Widgets; every other layer takes STD
# (a file without Qt compiles slower with the Qt set than without it).
set(QV_QT_LAYERS platform_gui library_dialogs library_shell program_app)

# The compiler cache, when there is one. A precompiled header is made just
# before the files that use it and carries the macros of its own compile:
# ccache takes such files only with this sloppiness.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${CCACHE_PROGRAM}")
endif()

# qv_pch_set(<out-var> <layer target>): STD or QT, the set of the layer.
function(qv_pch_set out layer)
  if(layer IN_LIST QV_QT_LAYERS)
    set(${out} QT PARENT_SCOPE)
  else()
    set(${out} STD PARENT_SCOPE)
  endif()
endfunction()

# qv_links_qt(<out-var> <target>): true when the target links a Qt module,
# itself or through the targets it links.
function(qv_links_qt out target)
  set(result FALSE)
  set(todo ${target})
  set(seen "")
  while(todo AND NOT result)
    list(POP_FRONT todo item)
    if(item MATCHES "^Qt6::")
      set(result TRUE)
    elseif(TARGET ${item} AND NOT item IN_LIST seen)
      list(APPEND seen ${item})
      get_target_property(type ${item} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${item} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface_links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link AND NOT link MATCHES "-NOTFOUND$")
          list(APPEND todo ${link})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qv_precompile(<target> <set>): the target compiles with the set's
# precompiled header. The header is made once per set and kind of code by a
# small target of its own (qv_pch_<set>_<kind>), which every target of the
# set and kind reuses. The kinds: libraries (-fPIC), executables that link Qt
# (Qt demands -fPIC of them as well) and other executables (-fPIE). The
# choice waits until the folder has declared all it links.
function(qv_precompile target set)
  if(NOT QV_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qv_precompile_now [[${target}]] [[${set}]])")
endfunction()

function(qv_precompile_now target set)
  get_target_property(type ${target} TYPE)
  qv_links_qt(qt ${target})
  if(type MATCHES "^(STATIC|SHARED|OBJECT|MODULE)_LIBRARY$")
    set(kind LIB)
  elseif(type STREQUAL "EXECUTABLE" AND qt)
    set(kind EXE_QT)
  elseif(type STREQUAL "EXECUTABLE")
    set(kind EXE)
  else()
    return()
  endif()
  set(holder qv_pch_${set}_${kind})
  if(NOT TARGET ${holder})
    set(source "${PROJECT_BINARY_DIR}/qv_pch/${holder}.cpp")
    if(kind MATCHES "^EXE")
      file(CONFIGURE OUTPUT "${source}" CONTENT "int main() { return 0; }\n")
      add_executable(${holder} EXCLUDE_FROM_ALL "${source}")
    else()
      file(CONFIGURE OUTPUT "${source}" CONTENT "// Holds the precompiled header of its set.\n")
      add_library(${holder} STATIC EXCLUDE_FROM_ALL "${source}")
    endif()
    if(set MATCHES "^QT")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets)
    elseif(kind STREQUAL "EXE_QT")
      target_link_libraries(${holder} PRIVATE Qt6::Core)
    endif()
    if(set MATCHES "_TEST$")
      target_link_libraries(${holder} PRIVATE GTest::gtest)
    endif()
    target_precompile_headers(${holder} PRIVATE ${QV_PCH_${set}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

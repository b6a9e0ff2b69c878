# qv_layer(<target> [DEPS <targets>...])
# Declares the target of one layer from every .cpp file in the current folder
# (subfolders included). A layer without sources yet is an interface target,
# so that the targets above it can already name it. It compiles with the
# precompiled headers of its set (QvBuildSpeed.cmake).
function(qv_layer target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # An executable's entry point lives in main/ and is not part of the layer.
  list(FILTER sources EXCLUDE REGEX "/main/[^/]*$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    qv_pch_set(set ${target})
    qv_precompile(${target} ${set})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

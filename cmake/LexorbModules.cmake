# Each source folder is one module; its sources are picked up by glob so that adding a
# file needs no edit here. A folder's subfolders that are modules of their own are
# excluded by listing them in EXCLUDE.
#
# A module's files register factories, configuration values and log channels from static
# initialisers that nothing else references, so a linker that picks archive members by
# need would drop them. The sources therefore compile into the object library
# <name>_objects, and <name> is an interface target whose consumers receive those object
# files as sources: every program, shared library and test that links a module, directly
# or through other modules and layers, links each of its object files exactly once. The
# modules may depend on each other in a cycle. Settings of a module's own compilation go
# on <name>_objects.
set(LEXORB_ALL_MODULES "" CACHE INTERNAL "")

function(lexorb_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${M_DIR}/*.cpp"
       "${PROJECT_SOURCE_DIR}/${M_DIR}/*.c")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} INTERFACE ${M_DEPS})
  if(srcs)
    add_library(${name}_objects OBJECT ${srcs})
    target_link_libraries(${name}_objects PUBLIC ${name})
    # Under the sanitizers the modules run at -O1: the suites that play the game take half
    # the time, while the test files themselves keep -O0, which compiles them faster.
    if(LEXORB_SANITIZE)
      target_compile_options(${name}_objects PRIVATE -O1)
    endif()
    # Only targets with a link step take the objects; a library in between (a static
    # support library, another module's objects) passes the module on by name.
    set(links "$<IN_LIST:$<TARGET_PROPERTY:TYPE>,EXECUTABLE;SHARED_LIBRARY;MODULE_LIBRARY>")
    target_sources(${name} INTERFACE "$<${links}:$<TARGET_OBJECTS:${name}_objects>>")
  endif()
  set_property(GLOBAL APPEND PROPERTY LEXORB_MODULE_DIRS "${name}=${M_DIR}")
endfunction()

function(lexorb_layer name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# Each source folder is one static library; its sources are picked up by glob so that
# adding a file needs no edit here. A folder's subfolders that are modules of their own
# are excluded by listing them in EXCLUDE.
set(LEXORB_ALL_MODULES "" CACHE INTERNAL "")

function(lexorb_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${M_DIR}/*.cpp"
       "${PROJECT_SOURCE_DIR}/${M_DIR}/*.c")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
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

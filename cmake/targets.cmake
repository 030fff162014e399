# The kinds of target that the project is made of.

# Sets `out` to every source file below the current folder, or below the given subfolders.
function(kvx10_sources out)
  set(folders ${ARGN})
  if(NOT folders)
    set(folders .)
  endif()
  list(TRANSFORM folders APPEND /*.cpp)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folders})
  set(${out} ${sources} ${PROJECT_BINARY_DIR}/empty.cpp PARENT_SCOPE)
endfunction()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")

# A loadable module made of the current folder. It sees shared/, platform/ and itself, and leaves
# the platform's symbols to the controller that loads it. `<name>_internals` is the same code as an
# archive, for the tests of single components.
function(kvx10_add_module name)
  kvx10_sources(sources)
  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects PUBLIC . include)
  target_link_libraries(${name}_objects PUBLIC kvx10_shared)

  add_library(${name}_internals STATIC)
  target_link_libraries(${name}_internals PUBLIC ${name}_objects)

  add_library(${name} SHARED)
  target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PRIVATE ${name}_objects PUBLIC kvx10_shared)
endfunction()

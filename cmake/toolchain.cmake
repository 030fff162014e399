# Language, warnings and code generation, the same for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# The host's loader looks for the modules beside the host library.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

add_compile_options(
  -Wall -Wextra -Wpedantic -Wdouble-promotion -Wfloat-conversion -Wold-style-cast -Werror
  # Records are filled with designated initialisers that name only what is not zero.
  -Wno-missing-field-initializers
  # GCC 12 at -O2 takes the payload of a disengaged std::optional, copied but never read, for an
  # uninitialised read. Clang has no such warning.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
  # Results must not depend on whether the processor can fuse a multiplication and an addition.
  -ffp-contract=off
  -fno-math-errno)

# The warnings are chosen for GCC. Clang builds only the fuzz targets and would stop at warnings
# of its own that GCC does not give, such as every float passed to a format.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wno-error -Wno-double-promotion -Wno-undefined-var-template)
endif()

if(KVX10_SANITIZE)
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  add_compile_options(${sanitizers} -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(${sanitizers})
endif()

if(KVX10_FUZZ)
  # Every library counts its coverage for the fuzzer; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(KVX10_CCACHE ccache)
if(KVX10_CCACHE)
  # Relative paths let several checkouts share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${KVX10_CCACHE})
endif()

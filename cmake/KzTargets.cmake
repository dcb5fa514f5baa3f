# Helpers shared by every folder of the tree.

# Where the shared sample data lives (absent in a fresh clone: tests skip then).
set(KZ_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH "Shared sample tables and databases")
set(KZ_READERS_DIR "${PROJECT_SOURCE_DIR}/../shared/tools/readers" CACHE PATH "Scripts that feed files to outside readers")

# kz_library(NAME SOURCES ... DEPS ...): one static library per layer.
function(kz_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kz_test(NAME LABEL unit|e2e|interop|realdata [COST SECONDS] SOURCES ... DEPS ...):
# a GoogleTest executable whose cases are registered with ctest under LABEL,
# run with the ANSI code page 1252 unless a case sets another. COST marks an
# executable with cases of about that many seconds: ctest starts its cases
# before the others when it has no timings of its own yet (a fresh build tree,
# as in CI), so a long case does not start last and run on alone.
function(kz_test name)
  cmake_parse_arguments(ARG "" "LABEL;COST" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # The test programs' own code (assertions, fixtures, gtest's templates) is
  # most of what a build compiles: -O1 in optimised builds and line tables
  # only in sanitizer builds (reports still name file and line) halve or cut
  # its compile time. The code under test keeps its build's flags.
  if(KZ_SANITIZE)
    target_compile_options(${name} PRIVATE -g1)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kz_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KZ_TESTDATA_DIR="${KZ_TESTDATA_DIR}"
    KZ_READERS_DIR="${KZ_READERS_DIR}"
    KZ_BINARY_DIR="${PROJECT_BINARY_DIR}"
    KZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Expected bytes are written for the US-Windows code page 1252, so the suite
  # passes under any locale (C, C.UTF-8, ru_RU.UTF-8, ...); tests of other code
  # pages set their own environment.
  set(cost)
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "KZ_ANSI_CP=1252" ${cost}
                       DISCOVERY_TIMEOUT 60)
endfunction()

# kz_fuzzer(NAME SOURCES ... DEPS ...): a libFuzzer harness (KZ_FUZZ builds only).
function(kz_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

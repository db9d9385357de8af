# Shared build helpers.

# Warnings for our own targets.
function(zentaro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wno-unused-parameter -Wno-missing-field-initializers
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    # GCC 12 reports false overlaps inside std::string (a known compiler fault).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(ZENTARO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Unity build: each target's sources are compiled in batches of ZENTARO_UNITY_BATCH, one
# compilation unit per batch, so the headers they share are read once a batch, not once a
# source. Sources of one target therefore share one unit: file-local names (in an anonymous
# namespace or static) and macros must be unique within a target, and a macro a source
# defines must be undefined at its end. A source that cannot share is marked
#   set_source_files_properties(<source> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# and compiled alone. A target may choose its own batches after it is made (UNITY_BUILD_MODE
# GROUP, UNITY_BUILD_BATCH_SIZE). ZENTARO_UNITY=OFF compiles every source alone (to check
# that each includes what it uses).
function(zentaro_unity target)
  if(ZENTARO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZENTARO_UNITY_BATCH})
    # GCC takes every source of a unit for a header and warns of a type of its anonymous
    # namespace used in another type (a test's fixture in its TEST_F, a guard's member):
    # right in a header, meaningless for a source.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# zentaro_library(name [SHARED|STATIC] SOURCES ... [DEPS ...])
# Shared unless STATIC is given: the platform keeps process-wide state (the COM runtime,
# the clock, database engine, registry connections, kernel object table), and a static
# copy inside each deliverable library would give every library its own private copy.
function(zentaro_library name)
  cmake_parse_arguments(Z "SHARED;STATIC" "" "SOURCES;DEPS" ${ARGN})
  if(Z_STATIC)
    add_library(${name} STATIC ${Z_SOURCES})
  else()
    add_library(${name} SHARED ${Z_SOURCES})
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_link_libraries(${name} PUBLIC ${Z_DEPS})
  zentaro_warnings(${name})
  zentaro_unity(${name})
endfunction()

# zentaro_program(name SOURCES ... [DEPS ...])
# The display library is built with every program: the window layer loads it when the
# program first shows a window.
function(zentaro_program name)
  cmake_parse_arguments(Z "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS})
  add_dependencies(${name} platform_display)
  zentaro_warnings(${name})
  zentaro_unity(${name})
endfunction()

# zentaro_resources(target MODULE name SOURCES ... [REGISTER function ...] [DEPS ...])
# The module's resources (strings, dialogs, menus, accelerators, pictures) in a file made at
# build time, "<name>.zres" beside the programs, where the module's first look-up reads
# them. A small program is built from the sources that register them (their static
# objects register as it starts; then each REGISTER function is called, a `void()` named
# with its namespaces, e.g. video::moviepane::RegisterResources) and writes what was
# registered for the module. It compiles with `target`'s include folders and definitions and
# links only DEPS. The file is remade when those sources change; `target` depends on it.
# The registration sources then belong to the generator only, not to `target`.
function(zentaro_resources target)
  cmake_parse_arguments(Z "" "MODULE" "SOURCES;REGISTER;DEPS" ${ARGN})
  set(gen zres_${Z_MODULE})
  set(decls "")
  set(calls "")
  foreach(fn IN LISTS Z_REGISTER)
    if(fn MATCHES "^(.+)::([A-Za-z_][A-Za-z0-9_]*)$")
      string(APPEND decls "namespace ${CMAKE_MATCH_1} {\nvoid ${CMAKE_MATCH_2}();\n}\n")
    else()
      string(APPEND decls "void ${fn}();\n")
    endif()
    string(APPEND calls "  ${fn}();\n")
  endforeach()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${gen}_register.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT
       "// Made by the build: the registration functions of @Z_MODULE@.\n${decls}\nvoid zentaro_register_resources() {\n${calls}}\n" @ONLY)
  add_executable(${gen} ${stub} ${Z_SOURCES})
  target_link_libraries(${gen} PRIVATE platform_zres_main platform_resources ${Z_DEPS})
  target_include_directories(${gen} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${gen} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  set_target_properties(${gen} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  zentaro_warnings(${gen})
  set(out ${CMAKE_BINARY_DIR}/bin/${Z_MODULE}.zres)
  add_custom_command(OUTPUT ${out} COMMAND ${gen} ${Z_MODULE} ${out} DEPENDS ${gen}
                     COMMENT "Writing the resources of ${Z_MODULE}" VERBATIM)
  add_custom_target(${gen}_file ALL DEPENDS ${out})
  add_dependencies(${target} ${gen}_file)
endfunction()

# A test program's own code is compiled for debugging (-Og), not for speed: what it tests,
# the libraries and programs, keeps the build's optimisation, and the test sources,
# GoogleTest's macros expanded many times over, compile in half the time.
function(zentaro_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
endfunction()

# zentaro_test(name LABEL label SOURCES ... [DEPS ...])
# One GoogleTest program per library or program. Every test case runs in its own
# process with a fresh temporary ZENTARO_HOME (see testkit's main).
function(zentaro_test name)
  cmake_parse_arguments(Z "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT Z_TIMEOUT)
    set(Z_TIMEOUT 60)
  endif()
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS} testkit_main GTest::gmock)
  zentaro_warnings(${name})
  zentaro_unity(${name})
  zentaro_test_code(${name})
  # GoogleTest's and GoogleMock's headers cost seconds in every test source: they are
  # compiled once (GCC) and reused by every test program. A test program whose flags
  # differ from the others' (a definition the headers read, another optimisation level)
  # gets a warning and compiles the headers itself.
  if(ZENTARO_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(NOT TARGET zentaro_test_pch)
      add_executable(zentaro_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
      target_link_libraries(zentaro_test_pch PRIVATE GTest::gmock GTest::gtest)
      zentaro_warnings(zentaro_test_pch)
      zentaro_test_code(zentaro_test_pch)
      target_precompile_headers(zentaro_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
    endif()
    target_precompile_headers(${name} REUSE_FROM zentaro_test_pch)
    target_compile_options(${name} PRIVATE -Wno-error=invalid-pch)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${Z_LABEL}" TIMEOUT ${Z_TIMEOUT})
endfunction()

# zentaro_benchmark(name SOURCES ... [DEPS ...]): built beside the tests, run by hand.
function(zentaro_benchmark name)
  cmake_parse_arguments(Z "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS} testkit benchmark::benchmark_main)
  zentaro_warnings(${name})
  zentaro_unity(${name})
endfunction()

# zentaro_install_table(name SOURCES ... [DEPS ...]): what a part of the suite asks the
# installation step to set up (install/table.h). The sources define
# `const install::Table& install::tables::<name>()`; the installation program runs every
# table made so.
function(zentaro_install_table name)
  cmake_parse_arguments(Z "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name}_install_table STATIC ${Z_SOURCES})
  target_link_libraries(${name}_install_table PUBLIC install_table ${Z_DEPS})
  zentaro_warnings(${name}_install_table)
  zentaro_unity(${name}_install_table)
  set_property(GLOBAL APPEND PROPERTY ZENTARO_INSTALL_TABLES ${name})
endfunction()

# zentaro_fuzz_target(name LABEL label SOURCES ... CORPUS dir [DEPS ...])
# A target's sources define LLVMFuzzerTestOneInput. In the normal build the target is
# linked with testkit's corpus driver and CTest runs it over the committed corpus (a
# regression run of seconds). With ZENTARO_FUZZ=ON (clang only) it is a libFuzzer
# program instead: build/bin/<name> <corpus dir> -max_total_time=600; the build's
# fuzz-targets.txt lists each one with its corpus (scripts/sanitize fuzz runs them).
function(zentaro_fuzz_target name)
  cmake_parse_arguments(Z "" "LABEL;CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS})
  zentaro_warnings(${name})
  zentaro_unity(${name})
  if(ZENTARO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_property(GLOBAL APPEND PROPERTY ZENTARO_FUZZ_TARGETS "${name} ${Z_CORPUS}")
  else()
    target_link_libraries(${name} PRIVATE testkit_fuzz_driver)
    add_test(NAME ${name}.corpus COMMAND ${name} ${Z_CORPUS})
    set_tests_properties(${name}.corpus PROPERTIES LABELS "${Z_LABEL}" TIMEOUT 120)
  endif()
endfunction()

# zandrel_library(NAME DEPS dep... LIBS lib... TEST_LIBS lib... FUZZ_LIBS lib...):
# one static library from the *.cpp of the current folder, its GoogleTest
# executable from tests/*.cpp, and its fuzz targets from fuzz/*.cpp (each
# replays fuzz/corpus/<target>/ as a test). TEST_LIBS are linked into the test
# executable only (reference implementations the tests compare against, the
# UI test kit), FUZZ_LIBS into the fuzz targets only.
# Every test executable also links the shared test support in testing/.
#
# Resources: the files below resources/ are compiled into the library, and
# those below tests/resources/ into its test executable. Each set becomes the
# unit plat::res::ResourcesUnit_<NAME>() (ResourcesUnit_<NAME>_tests() for
# the tests), declared with PLAT_DECLARE_RESOURCES(<NAME>) from
# platform/rtl/resources.h; the library's own units list it among the units
# they use, so the resources are registered at start-up. The file's
# extension gives the resource type and its name without folder and
# extension the resource name (see resources.h).
#
# Build speed: with ZANDREL_UNITY (the default) every library and test
# executable declared here compiles its files in batches (unity builds,
# zandrel_speed_up below); a batch whose files clash is split again by the
# launcher cmake/unity_compile. Under ThreadSanitizer a test executable holds
# only the files with Threads* suites, and fuzz targets share one replay
# program per library. Programs nothing runs (demos) go through zandrel_demo.
set(ZANDREL_TEST_ENV
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
  "ZANDREL_BACKEND=headless")
# The leak checks of the sanitizer runs leave out what system libraries
# leak on their own (testing/lsan.supp, the tree's one list of them), never
# the project's own leaks.
if(ZANDREL_SANITIZE OR ZANDREL_FUZZ)
  list(APPEND ZANDREL_TEST_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/lsan.supp")
endif()

# Adds the generated source embedding the files below DIR to TARGET; returns
# nothing when DIR does not exist.
function(zandrel_embed_resources target dir ident)
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources_${ident}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DOUT=${out} -DIDENT=${ident}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
    COMMENT "Embedding resources of ${ident}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# Compiles TARGET's files in batches when ZANDREL_UNITY is on. The launcher
# set up in the top-level CMakeLists.txt splits a batch that does not compile
# as one unit, so no file needs to be listed here.
function(zandrel_speed_up target)
  if(ZANDREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${ZANDREL_UNITY_BATCH})
    # Batched files are included files to the compiler, which would warn
    # about their local types as if they were in headers; the build without
    # batches keeps the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# A program that shows the system on the desktop and that no test runs:
# built in the optimised configuration only.
function(zandrel_demo name)
  cmake_parse_arguments(ZD "" "" "SOURCES;LIBS" ${ARGN})
  if(ZANDREL_SANITIZE OR ZANDREL_TSAN OR ZANDREL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ZD_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZD_LIBS})
  if(NOT ZANDREL_EXTRAS_IN_ALL)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# A program users run, which links only C libraries besides the tree's: the
# C++ runtime goes into the program, so a start loads and relocates no
# libstdc++ (a fifth of a small tool's start). Tests and benchmarks link
# C++ libraries of their own and keep the shared runtime, as do the
# sanitizer builds, whose tools expect it.
function(zandrel_program name)
  if(NOT (ZANDREL_SANITIZE OR ZANDREL_TSAN OR ZANDREL_FUZZ))
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# The corpus replay program's main, compiled once for every library.
if(NOT ZANDREL_FUZZ AND NOT ZANDREL_TSAN)
  add_library(zandrel_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
endif()

function(zandrel_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;LIBS;TEST_LIBS;FUZZ_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Under ThreadSanitizer a library is built only when a thread test needs it.
  set(exclude "")
  if(ZANDREL_TSAN)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(srcs OR IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/resources)
    add_library(${name} STATIC ${exclude} ${srcs})
    target_link_libraries(${name} PUBLIC ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
    zandrel_speed_up(${name})
    zandrel_embed_resources(${name} ${CMAKE_CURRENT_SOURCE_DIR}/resources ${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(ZANDREL_TSAN)
    # Only the suites named Threads* run there: the executable is built from
    # the files with such a suite and the support files (those without
    # tests), and not at all when no file has one.
    set(thread_tests "")
    set(support "")
    foreach(t IN LISTS tests)
      file(STRINGS ${t} hits REGEX "TEST(_F|_P)?\\(Threads")
      file(STRINGS ${t} any REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?\\(")
      if(hits)
        list(APPEND thread_tests ${t})
      elseif(NOT any)
        list(APPEND support ${t})
      endif()
    endforeach()
    set(tests "")
    if(thread_tests)
      set(tests ${thread_tests} ${support})
    endif()
  endif()
  if(tests AND NOT ZANDREL_FUZZ)
    # The tests' folder of the source tree, compiled in for TestsFile
    # (testing/tests_folder.h), so the program finds its golden pictures
    # from any working folder. It stands in a file of its own, so the other
    # files' compile commands stay free of the clone's path.
    set(tests_folder ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_folder.cpp)
    file(CONFIGURE OUTPUT ${tests_folder} CONTENT
      "// Generated: where the tests of ${name} stand in the source tree.\n#include \"testing/tests_folder.h\"\n\nconst char* const ztest::kTestsFolder = \"${CMAKE_CURRENT_SOURCE_DIR}/tests\";\n")
    add_executable(${name}_tests ${tests} ${tests_folder})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ZL_TEST_LIBS} testing GTest::gtest
                          GTest::gtest_main)
    zandrel_embed_resources(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/resources
                            ${name}_tests)
    zandrel_speed_up(${name}_tests)
    # The tests' own code gains nothing from optimisation but takes up to
    # three times as long to compile with it; the libraries under test keep
    # theirs.
    target_compile_options(${name}_tests PRIVATE -O0)
    if(ZANDREL_TSAN)
      # Under ThreadSanitizer only the suites named Threads* run.
      add_test(NAME ${name}_threads COMMAND ${name}_tests --gtest_filter=Threads*
               WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      set_tests_properties(${name}_threads PROPERTIES ENVIRONMENT "${ZANDREL_TEST_ENV}")
    else()
      add_test(NAME ${name}_tests COMMAND ${name}_tests
               WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      set_tests_properties(${name}_tests PROPERTIES ENVIRONMENT "${ZANDREL_TEST_ENV}")
    endif()
  endif()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  if(ZANDREL_TSAN)
    set(fuzzers "")
  endif()
  if(ZANDREL_FUZZ)
    foreach(f IN LISTS fuzzers)
      get_filename_component(target ${f} NAME_WE)
      add_executable(fuzz_${target} ${f})
      target_link_libraries(fuzz_${target} PRIVATE ${name} ${ZL_FUZZ_LIBS})
      target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endforeach()
  elseif(fuzzers)
    # Outside libFuzzer the library's targets share one program that
    # replays a target's corpus: each target's entry point is renamed after
    # it, and the program's first argument names the target.
    set(exe ${name}_fuzz_replay)
    set(decls "")
    set(rows "")
    foreach(f IN LISTS fuzzers)
      get_filename_component(target ${f} NAME_WE)
      set_source_files_properties(${f} PROPERTIES
        COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=ZandrelFuzz_${target}
        SKIP_UNITY_BUILD_INCLUSION ON)
      string(APPEND decls "extern \"C\" int ZandrelFuzz_${target}(const uint8_t*, size_t);\n")
      string(APPEND rows "    {\"${target}\", ZandrelFuzz_${target}},\n")
    endforeach()
    set(table ${CMAKE_CURRENT_BINARY_DIR}/${exe}_targets.cpp)
    file(CONFIGURE OUTPUT ${table} CONTENT
      "// Generated: the fuzz targets of ${name}.\n#include \"cmake/fuzz_replay.h\"\n${decls}\nconst TFuzzTarget kFuzzTargets[] = {\n${rows}    {nullptr, nullptr}};\n")
    add_executable(${exe} ${fuzzers} ${table})
    target_link_libraries(${exe} PRIVATE ${name} ${ZL_FUZZ_LIBS} zandrel_fuzz_replay_main)
    foreach(f IN LISTS fuzzers)
      get_filename_component(target ${f} NAME_WE)
      set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target})
      add_test(NAME fuzz_${target}_replay COMMAND ${exe} ${target} ${corpus})
      set_tests_properties(fuzz_${target}_replay PROPERTIES ENVIRONMENT "${ZANDREL_TEST_ENV}")
    endforeach()
  endif()
endfunction()

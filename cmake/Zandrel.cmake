# zandrel_library(NAME DEPS dep... LIBS lib... TEST_LIBS lib...): one static
# library from the *.cpp of the current folder, its GoogleTest executable from
# tests/*.cpp, and its fuzz targets from fuzz/*.cpp (each replays
# fuzz/corpus/<target>/ as a test). TEST_LIBS are linked into the test
# executable only (reference implementations the tests compare against).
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
set(ZANDREL_TEST_ENV
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
  "ZANDREL_BACKEND=headless")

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

function(zandrel_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Under ThreadSanitizer a library is built only when a thread test needs it.
  set(exclude "")
  if(ZANDREL_TSAN)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(srcs OR IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/resources)
    add_library(${name} STATIC ${exclude} ${srcs})
    target_link_libraries(${name} PUBLIC ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
    zandrel_embed_resources(${name} ${CMAKE_CURRENT_SOURCE_DIR}/resources ${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(ZANDREL_TSAN)
    # Only the suites named Threads* run there: skip executables without one.
    set(has_threads FALSE)
    foreach(t IN LISTS tests)
      file(STRINGS ${t} hits REGEX "TEST(_F|_P)?\\(Threads")
      if(hits)
        set(has_threads TRUE)
      endif()
    endforeach()
    if(NOT has_threads)
      set(tests "")
    endif()
  endif()
  if(tests AND NOT ZANDREL_FUZZ)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ZL_TEST_LIBS} testing GTest::gtest
                          GTest::gtest_main)
    zandrel_embed_resources(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/resources
                            ${name}_tests)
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
  foreach(f IN LISTS fuzzers)
    get_filename_component(target ${f} NAME_WE)
    set(exe fuzz_${target})
    add_executable(${exe} ${f})
    target_link_libraries(${exe} PRIVATE ${name})
    if(ZANDREL_FUZZ)
      target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    else()
      target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target})
      add_test(NAME ${exe}_replay COMMAND ${exe} ${corpus})
      set_tests_properties(${exe}_replay PROPERTIES ENVIRONMENT "${ZANDREL_TEST_ENV}")
    endif()
  endforeach()
endfunction()

# zandrel_library(NAME DEPS dep...): one static library from the *.cpp of the
# current folder, its GoogleTest executable from tests/*.cpp, and its fuzz
# targets from fuzz/*.cpp (each replays fuzz/corpus/<target>/ as a test).
set(ZANDREL_TEST_ENV
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
  "ZANDREL_BACKEND=headless")

function(zandrel_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests AND NOT ZANDREL_FUZZ)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gtest_main)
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

# kestrin_library(NAME <target> [LIBS ...]): a shared library of every .cpp directly in the calling
# folder (subfolders are libraries of their own). Shared, so that class registrations in it always
# run at load time.
function(kestrin_library)
  cmake_parse_arguments(K "" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${K_NAME} SHARED ${sources})
  target_include_directories(${K_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${K_NAME} PUBLIC ${K_LIBS})
endfunction()

# kestrin_module(NAME <module name> TARGET <target> [LIBS ...]): a native module loaded by name,
# built as modules/<name>.so beside the player.
function(kestrin_module)
  cmake_parse_arguments(K "" "NAME;TARGET" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${K_TARGET} MODULE ${sources})
  target_link_libraries(${K_TARGET} PRIVATE ${K_LIBS})
  set_target_properties(${K_TARGET} PROPERTIES PREFIX "" OUTPUT_NAME ${K_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${KESTRIN_BIN_DIR}/modules
    CXX_VISIBILITY_PRESET hidden)
endfunction()

# kestrin_test(NAME <target> [LIBS ...]): one GoogleTest binary of every .cpp in the calling folder.
function(kestrin_test)
  cmake_parse_arguments(K "" "NAME" "LIBS;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${K_NAME} ${sources})
  target_link_libraries(${K_NAME} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${K_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${K_NAME} PRIVATE
    KESTRIN_BIN_DIR="${KESTRIN_BIN_DIR}"
    KESTRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRIN_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(K_DEPENDS)
    add_dependencies(${K_NAME} ${K_DEPENDS})
  endif()
  include(GoogleTest)
  # Instrumented code runs several times slower, so a sanitizer build gives each test longer;
  # the label names the binary, for runs of a chosen few (make tsan).
  set(timeout 120)
  set(discovery 60)
  if(KESTRIN_SANITIZE)
    set(timeout 900)
    set(discovery 300)
  endif()
  gtest_discover_tests(${K_NAME} DISCOVERY_TIMEOUT ${discovery} PROPERTIES TIMEOUT ${timeout} LABELS ${K_NAME})
endfunction()

# kestrin_bench(NAME <name> SOURCES ... [LIBS ...]): the Google Benchmark binary benchmarks/<name>,
# target bench_<name>.
function(kestrin_bench)
  cmake_parse_arguments(K "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${K_NAME} ${K_SOURCES})
  target_link_libraries(bench_${K_NAME} PRIVATE ${K_LIBS} benchmark::benchmark)
  target_include_directories(bench_${K_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_compile_definitions(bench_${K_NAME} PRIVATE KESTRIN_MODULE_DIR="${KESTRIN_BIN_DIR}/modules")
  set_target_properties(bench_${K_NAME} PROPERTIES OUTPUT_NAME ${K_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
macro(kestrin_subdirectories)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_child ${_children})
    get_filename_component(_dir ${_child} DIRECTORY)
    add_subdirectory(${_dir})
  endforeach()
endmacro()

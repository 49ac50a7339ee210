# kestrin_library(NAME <target> [LIBS ...]): a shared library of every .cpp directly in the calling
# folder (subfolders are libraries of their own). Shared, so that class registrations in it always
# run at load time; tests link these, the player their objects (kestrin_link_objects).
function(kestrin_library)
  cmake_parse_arguments(K "" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${K_NAME} SHARED ${sources})
  target_include_directories(${K_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${K_NAME} PUBLIC ${K_LIBS})
endfunction()

# kestrin_link_objects(<target> <library> ...): links into <target> the objects of the given
# libraries and of every library of ours they lean on, in place of the shared libraries, with the
# system libraries they use. A process made of fifty shared libraries of ours spends most of its
# start in the dynamic loader (tens of thousands of symbol lookups); one binary binds them when
# it is linked. Every object goes in, so class registrations still run at start, and a library's
# objects come after those of the libraries it leans on: static initialisers run in link order,
# and one that fills another library's slot must find that slot constructed, as the dynamic
# loader's order of shared libraries guaranteed.
function(kestrin_link_objects target)
  set_property(GLOBAL PROPERTY _kestrin_seen "")
  set_property(GLOBAL PROPERTY _kestrin_ordered "")
  set_property(GLOBAL PROPERTY _kestrin_system "")
  foreach(lib IN LISTS ARGN)
    _kestrin_order_after_dependencies(${lib})
  endforeach()
  get_property(ordered GLOBAL PROPERTY _kestrin_ordered)
  get_property(system GLOBAL PROPERTY _kestrin_system)
  list(REMOVE_DUPLICATES system)
  foreach(lib IN LISTS ordered)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
  endforeach()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${system})
  # The native modules take the runtime from the process that loads them. With no shared library
  # of ours to find, the binary has no search path: with one, the loader looked for every system
  # library in the build folder first.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON SKIP_BUILD_RPATH ON INSTALL_RPATH "")
  # Its tens of thousands of relative relocations (vtables, class tables) packed as bitmaps: a few
  # kilobytes for the loader to read at start instead of a third of a megabyte.
  target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
endfunction()

# Appends `lib` to the global list _kestrin_ordered after every library of ours it links, and the
# other libraries it links to _kestrin_system.
function(_kestrin_order_after_dependencies lib)
  get_property(seen GLOBAL PROPERTY _kestrin_seen)
  if(lib IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _kestrin_seen ${lib})
  get_target_property(deps ${lib} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(TARGET ${dep} AND dep MATCHES "^kestrin_")
      _kestrin_order_after_dependencies(${dep})
    elseif(dep)
      set_property(GLOBAL APPEND PROPERTY _kestrin_system ${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _kestrin_ordered ${lib})
endfunction()

# kestrin_module(NAME <module name> TARGET <target> [LIBS ...]): a native module loaded by name,
# built as modules/<name>.so beside the player. Libraries of ours give it their headers only: it
# binds to the runtime of the process that loads it (the player holds its own copy, a test the
# shared libraries), so one process never holds two copies of the runtime's state.
function(kestrin_module)
  cmake_parse_arguments(K "" "NAME;TARGET" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${K_TARGET} MODULE ${sources})
  target_include_directories(${K_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
  foreach(lib IN LISTS K_LIBS)
    if(lib MATCHES "^kestrin_")
      add_dependencies(${K_TARGET} ${lib})
    else()
      target_link_libraries(${K_TARGET} PRIVATE ${lib})
    endif()
  endforeach()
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
  # Text draws in the pinned DejaVu device fonts, whatever fonts the machine has installed.
  gtest_discover_tests(${K_NAME} DISCOVERY_TIMEOUT ${discovery} PROPERTIES TIMEOUT ${timeout} LABELS ${K_NAME}
    ENVIRONMENT KESTRIN_FONT_DIR=/usr/share/fonts/truetype/dejavu)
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

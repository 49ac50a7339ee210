# LuaJIT, built once per build tree from Debian's own source package (scripts/install-deps.sh
# fetches it outside the work tree) and linked statically as the target LuaJIT::static.
#
# Built with LUAJIT_ENABLE_CHECKHOOK: compiled loops then test the hook mask, so the count hook a
# stop installs from another thread ends them too, and the VMs keep the trace compiler on. The
# rest is Debian's configuration: one amalgamated unit (the library functions inline the API
# calls they make; file by file, table-heavy code ran 1.4x slower) and GC64 on x86-64. Then
# -fPIC for the module it goes into, with -fno-semantic-interposition, as the API stays
# inlinable only so; and a few fixes, each with its reason below.

if(DEFINED ENV{KESTRIN_LUAJIT_SRC} AND NOT "$ENV{KESTRIN_LUAJIT_SRC}" STREQUAL "")
  set(_luajit_default "$ENV{KESTRIN_LUAJIT_SRC}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_luajit_default "$ENV{XDG_CACHE_HOME}/kestrin/luajit-src")
else()
  set(_luajit_default "$ENV{HOME}/.cache/kestrin/luajit-src")
endif()
set(KESTRIN_LUAJIT_SOURCE_DIR "${_luajit_default}" CACHE PATH "Unpacked LuaJIT source package")
cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
set(KESTRIN_LUAJIT_JOBS "${_cores}" CACHE STRING "Parallel jobs for compiling LuaJIT")

set(_luajit_src "${KESTRIN_LUAJIT_SOURCE_DIR}")
if(NOT EXISTS "${_luajit_src}/src/luajit.h" OR NOT EXISTS "${_luajit_src}/src/Makefile")
  message(FATAL_ERROR
    "The LuaJIT source package is missing from ${_luajit_src}.\n"
    "Run `make deps` (scripts/install-deps.sh), which fetches it with `apt-get source luajit`, "
    "or point KESTRIN_LUAJIT_SOURCE_DIR at an unpacked copy.")
endif()
find_program(KESTRIN_MAKE NAMES make gmake REQUIRED)
find_program(KESTRIN_PATCH patch REQUIRED)
# With the hook check, a root trace that starts at a pairs() loop took the check's instructions
# for a recorded body and closed an empty loop at once: the loop never ended. The fix counts
# from after the check.
set(_luajit_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-checkhook-itern.patch")
# Every state opens the jit library, whose CPU detection runs CPUID, which traps to the hypervisor
# on virtual machines (about 9 us a call here, three a state): it asks once per process.
set(_luajit_cpu_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-cpudetect-once.patch")
# A state closing on a heap that is kept leaves its blocks where they are and the heap is then
# emptied at once (luaJIT_heap_drop, luaJIT_heap_reset): freeing them one by one cost a short
# state a fifth of its instructions.
set(_luajit_heap_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-heap-reset.patch")
# A collection step that a compiled trace's exit drives ran a finalizer whose error unwound
# through the exit handler's frame, which cannot be unwound: the process died. The step runs in
# a protected call and its error is rethrown from the interpreter's frame, as any finalizer
# error is. And a finalizer ran with every hook off, so one that never ended could not be
# stopped: it now lets the count hook in (a stop), unless a hook was running when it started.
set(_luajit_finalizer_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-finalizer-errors.patch")
# A state closing on a heap that is then emptied whole leaves its objects there unwalked
# (luaJIT_close_whole): sweeping and freeing each one was most of a short state's close. And a
# state's string table and its registry start at the sizes the libraries and the bridge grow them
# to (1024 and 32 slots).
set(_luajit_close_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-close-whole.patch")
# Every state's seed was a getrandom call of its own; the seeds now come from a few kilobytes
# fetched at once, each part given to one state only.
set(_luajit_seed_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-seed-pool.patch")
# The FFI library, whoever opens it (the host for its fast members, or the parser for a 64-bit
# literal such as "1LL"), goes into the registry, where no script reaches, and not among the
# modules a script can require: the host opens it only when a state first needs it.
set(_luajit_ffi_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-ffi-hidden.patch")
# Every state runs the trace compiler, and starting it took opening the jit library and taking
# it away again, a tenth of a page's state: luaJIT_start_compiler starts it alone.
set(_luajit_compiler_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-compiler-start.patch")
# A new state makes several hundred small objects that mostly live as long as it: a heap's first
# small blocks are cut one after another from one run of it, with no bins to search; the VM's
# forwarding allocator cuts them itself (luaJIT_heap_run).
set(_luajit_bump_patch "${CMAKE_CURRENT_LIST_DIR}/luajit-bump-start.patch")

set(_luajit_build "${CMAKE_BINARY_DIR}/luajit")
set(_luajit_lib "${_luajit_build}/src/libluajit.a")
set(_luajit_cc "${CMAKE_C_COMPILER}")
if(CMAKE_C_COMPILER_LAUNCHER)
  set(_luajit_cc "${CMAKE_C_COMPILER_LAUNCHER} ${CMAKE_C_COMPILER}")
endif()
# A fetch writes this stamp, so a newer package rebuilds the library even with older file dates.
set(_luajit_inputs "${_luajit_src}/src/luajit.h" "${_luajit_src}/src/Makefile" "${_luajit_patch}" "${_luajit_cpu_patch}" "${_luajit_heap_patch}"
  "${_luajit_finalizer_patch}" "${_luajit_close_patch}" "${_luajit_seed_patch}"
  "${_luajit_ffi_patch}" "${_luajit_compiler_patch}" "${_luajit_bump_patch}")
if(EXISTS "${_luajit_src}/.kestrin-fetched")
  list(APPEND _luajit_inputs "${_luajit_src}/.kestrin-fetched")
endif()

# The source stays untouched: LuaJIT builds inside its tree, so it builds in a copy of it here.
add_custom_command(OUTPUT "${_luajit_lib}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_luajit_build}"
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${_luajit_src}" "${_luajit_build}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_cpu_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_heap_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_finalizer_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_close_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_seed_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_ffi_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_compiler_patch}"
  COMMAND "${KESTRIN_PATCH}" -s -p1 -d "${_luajit_build}" -i "${_luajit_bump_patch}"
  COMMAND "${CMAKE_COMMAND}" -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    "${KESTRIN_MAKE}" -s -C "${_luajit_build}/src" -j${KESTRIN_LUAJIT_JOBS} libluajit.a
    BUILDMODE=static LJCORE_O=ljamalg.o "CC=${_luajit_cc}" "CFLAGS=-fPIC -fno-semantic-interposition"
    XCFLAGS=-DLUAJIT_ENABLE_CHECKHOOK CCWARN= E=@:
  DEPENDS ${_luajit_inputs}
  COMMENT "Building LuaJIT (static, compiled loops check the hook)"
  VERBATIM)
add_custom_target(luajit_build DEPENDS "${_luajit_lib}")

add_library(LuaJIT::static STATIC IMPORTED GLOBAL)
set_target_properties(LuaJIT::static PROPERTIES
  IMPORTED_LOCATION "${_luajit_lib}"
  # Headers from the same tree as the library.
  INTERFACE_INCLUDE_DIRECTORIES "${_luajit_src}/src"
  INTERFACE_LINK_LIBRARIES "m;dl"
  # A module keeps its copy of LuaJIT to itself.
  INTERFACE_LINK_OPTIONS "LINKER:--exclude-libs,libluajit.a")
add_dependencies(LuaJIT::static luajit_build)

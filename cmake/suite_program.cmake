# How the suite's programs are linked.
#
# A run of pixdex on a small picture takes well under a millisecond of work;
# before main starts, the dynamic loader would spend more than that mapping
# and relocating the shared C++ runtime (libstdc++, libm, libgcc_s). Linked
# with the C++ runtime and libgcc inside, a program needs only the C library
# and starts about as fast as a C program does. --as-needed leaves out any
# shared library that the program does not use (Clang puts the maths library
# into every C++ link; only libstdc++ used it).
#
# The C library stays shared: it gets its security updates with the system,
# and Debian's checks reject a wholly static program.
#
# The sanitizers and libFuzzer bring runtimes of their own that expect the
# shared C++ runtime, so their builds keep it. The Windows build is linked
# statically by its toolchain file.
#
# Each program's executable, and each build of one for the benchmarks, calls
# pixdex_suite_program(<target>) after add_executable; tests, benchmark
# harnesses and fuzz targets do not.

option(PIXDEX_STATIC_RUNTIME
  "Link the C++ runtime and libgcc into the programs (they then need only the C library)"
  ON)

set(PIXDEX_STATIC_RUNTIME_OPTIONS -static-libstdc++ -static-libgcc
  -Wl,--as-needed)
set(pixdex_static_runtime_in_effect OFF)
if(PIXDEX_STATIC_RUNTIME AND UNIX AND NOT APPLE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" pixdex_build_type)
  string(CONCAT pixdex_flags_in_use "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}"
    " ${CMAKE_CXX_FLAGS_${pixdex_build_type}}")
  if(PIXDEX_BUILD_FUZZERS OR PIXDEX_SANITIZE OR
     pixdex_flags_in_use MATCHES "-fsanitize")
    message(STATUS
      "Programs linked with the shared C++ runtime (sanitizer or fuzzer build)")
  else()
    include(CheckLinkerFlag)
    check_linker_flag(CXX "${PIXDEX_STATIC_RUNTIME_OPTIONS}"
      PIXDEX_LINKER_TAKES_STATIC_RUNTIME)
    if(PIXDEX_LINKER_TAKES_STATIC_RUNTIME)
      set(pixdex_static_runtime_in_effect ON)
    endif()
  endif()
endif()

function(pixdex_suite_program target)
  if(pixdex_static_runtime_in_effect)
    target_link_options(${target} PRIVATE ${PIXDEX_STATIC_RUNTIME_OPTIONS})
  endif()
endfunction()

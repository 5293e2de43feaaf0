# How the programs are linked: with the C++ runtime and libgcc inside, so
# that a run on a small picture starts without the dynamic loader mapping
# and relocating libstdc++, which takes longer than the work. The C library
# stays shared (its security updates; Debian rejects wholly static programs);
# --as-needed drops the maths library that Clang adds to every link. The
# sanitizer and fuzzer builds keep the shared runtime that their own
# runtimes expect; the Windows toolchain file links statically.
#
# Each program's executable, and each build of pixdex for the benchmarks,
# calls pixdex_suite_program(<target>); tests and harnesses do not.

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

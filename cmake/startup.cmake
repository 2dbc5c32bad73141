# How the program is linked so that it starts as fast and as small as a C curses program.
#
# The program uses a small part of the C++ run-time library (operator new, exceptions, a thread,
# a condition variable, the tree and hash-table helpers), but loading libstdc++.so costs the
# dynamic linker thousands of relocations and maps about 1.3 MB of file pages (libstdc++, libm
# and libgcc_s with it) before main runs: a third of the start-up time and of the peak memory.
# Linked statically, only the parts that the program calls come along (about 100 KB), and it
# loads libc and libtinfo alone. The price is a copy of those parts inside the program: a fix
# to libstdc++ reaches it only when it is built again. KALVINOR_STATIC_CXX_RUNTIME=OFF links
# the shared libraries instead, as a distribution may prefer.
#
# Under the sanitizers and the fuzzer the shared run-time stays: their own run-time replaces
# operator new and friends, which a static copy would hide from it.
option(KALVINOR_STATIC_CXX_RUNTIME "Link the C++ run-time library into the program" ON)

function(kalvinor_startup_link target)
  if(NOT KALVINOR_STATIC_CXX_RUNTIME OR KALVINOR_SANITIZE OR KALVINOR_FUZZ)
    return()
  endif()
  # --gc-sections drops the sections of the static library that nothing calls.
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:--gc-sections)
endfunction()

# Cross-builds quorlin for 64-bit Windows with Debian's g++-mingw-w64-x86-64.
# The POSIX thread model gives GoogleTest the std::mutex it needs; every
# executable links libgcc, libstdc++ and winpthread statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the programs' headers: two builds of one commit agree.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Tests of the Windows programs run under Wine, where it is installed
# (Debian's wine64 keeps its loader off PATH).
find_program(QUORLIN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUORLIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLIN_WINE})
endif()

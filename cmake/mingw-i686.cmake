# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross-builds the 32-bit Windows programs with MinGW-w64 (Debian:
# g++-mingw-w64-i686-posix). The -posix compilers give std::thread and
# std::mutex; everything is linked statically, so the programs need no
# MinGW runtime DLL beside them. Tests run under Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QISONG_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QISONG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QISONG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QISONG_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QISONG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

find_program(QISONG_WINE wine)
if(QISONG_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QISONG_WINE})
endif()

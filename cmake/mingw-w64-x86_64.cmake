# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model).
# Tests and build-time tools run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without -static the programs need three MinGW DLLs that Windows lacks.
# Sections start on whole pages in the file: Wine's loader maps such a
# section from the file and reads any other into memory at start, so with
# the linker's 512-byte steps a program carried up to 32 MB of its debug
# information in memory, more or less from one build to the next
# (jt605fw-cli.exe peak under Wine 51.2 MB, 18.5 MB with whole pages).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--file-alignment=4096")

find_program(JT605FW_WINE NAMES wine wine64)
if(JT605FW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JT605FW_WINE})
endif()

# Toolchain for windigest.exe: 32-bit Windows (i686) with MinGW-w64 on Linux.
# The win32 thread-model compilers are chosen so that no threading DLL comes along.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 4.0)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLET i686-w64-mingw32)
find_program(MINGW_C_COMPILER NAMES ${MINGW_TRIPLET}-gcc-win32 ${MINGW_TRIPLET}-gcc REQUIRED)
find_program(MINGW_CXX_COMPILER NAMES ${MINGW_TRIPLET}-g++-win32 ${MINGW_TRIPLET}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${MINGW_C_COMPILER})
set(CMAKE_CXX_COMPILER ${MINGW_CXX_COMPILER})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything of this build runs without a C++ library: no exceptions, no RTTI,
# no guards around local statics, no unwind tables; each function
# in its own section, so that the linker keeps only what is called (not each
# object: MinGW would then put zero-filled objects, 256 KiB of them, into .data).
# Code for the 386 on: on DOS, HX runs on machines (and DOSBox's CPU) without
# the i686's conditional moves, which the compiler would otherwise use.
set(CMAKE_CXX_FLAGS_INIT "-march=i386 -mtune=generic -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables -ffunction-sections")
set(CMAKE_C_FLAGS_INIT "-march=i386 -mtune=generic -fno-asynchronous-unwind-tables -ffunction-sections")
# Programs name their libraries themselves (windigest-exe.cmake).
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)

# Toolchain for dosdigest.exe: the i686 code generator of MinGW-w64 writes
# freestanding assembly, the DJGPP binutils assemble it and link the COFF
# image, and our own real-mode loader (src/loader/dos) goes in front of it
# (the rules are in cmake/dos-coff.cmake).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(DOS_COFF_C_COMPILER NAMES i686-w64-mingw32-gcc-win32 i686-w64-mingw32-gcc REQUIRED)
find_program(DOS_COFF_CXX_COMPILER NAMES i686-w64-mingw32-g++-win32 i686-w64-mingw32-g++ REQUIRED)
set(CMAKE_C_COMPILER ${DOS_COFF_C_COMPILER})
set(CMAKE_CXX_COMPILER ${DOS_COFF_CXX_COMPILER})
# The compilers' own libraries are never linked: checks build libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# dosdigest.exe: the core, the DOS side and our own run time compiled
# freestanding for i386, each object through the assembler of the DJGPP
# binutils, linked by their ld into a plain COFF image; our real-mode loader
# (src/loader/dos) goes in front of it. The loader's information block and
# its settings are defined in tools/dos/loader_info.py, written out here for
# the loader and the run time.
# Included by the root CMakeLists.txt when DIGEST_DOS_COFF is on.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(DOS_COFF_AS i586-pc-msdosdjgpp-as REQUIRED)
find_program(DOS_COFF_LD i586-pc-msdosdjgpp-ld REQUIRED)
find_program(DOS_COFF_AR i586-pc-msdosdjgpp-ar REQUIRED)
find_program(DOS_COFF_RANLIB i586-pc-msdosdjgpp-ranlib REQUIRED)
find_program(DOS_COFF_NM i586-pc-msdosdjgpp-nm REQUIRED)

set(DOS_COFF_TOOLS ${PROJECT_SOURCE_DIR}/tools/dos)

# The information block from its one table: the loader's NASM include and the
# run time's header, written again whenever the table changes.
set(DOS_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${DOS_GENERATED}/runtime/dos)
set(DOS_LOADER_INFO_INCLUDE ${DOS_GENERATED}/loader_info.inc)
execute_process(
    COMMAND ${Python3_EXECUTABLE} -m tools.dos.loader_info ${DIGEST_SIZES_FLAGS} --nasm ${DOS_LOADER_INFO_INCLUDE}
            --cxx ${DOS_GENERATED}/runtime/dos/loader_info_fields.h
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DOS_COFF_TOOLS}/loader_info.py)

set(DOS_COFF_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/runtime/dos/image.ld)

# i386 only (DOSBox and old machines have no CMOV), nothing that needs a C
# library or an unwinder, no stack probes or guards that Windows code expects.
add_compile_options(-march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
                    -fno-unwind-tables -mno-stack-arg-probe -fno-stack-protector -fno-threadsafe-statics
                    -fno-ident -fno-pic)
set(CMAKE_CXX_FLAGS_RELEASE "-O2")

set(CMAKE_AR ${DOS_COFF_AR})
set(CMAKE_RANLIB ${DOS_COFF_RANLIB})
set(CMAKE_CXX_COMPILE_OBJECT
    "${DOS_COFF_TOOLS}/coff-compile.sh ${DOS_COFF_AS} <CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${DOS_COFF_LD} -T ${DOS_COFF_LINKER_SCRIPT} -Map <TARGET>.map <OBJECTS> -o <TARGET> --start-group <LINK_LIBRARIES> --end-group")

# The core and the DOS side from the one list that the native build reads too.
add_subdirectory(${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/runtime/dos ${CMAKE_BINARY_DIR}/src/runtime/dos)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/loader/dos ${CMAKE_BINARY_DIR}/src/loader/dos)

# A program of ours over the run time, as the loader starts it: linked with our
# script, then the loader put in front, and the settings it was assembled
# with read back from the program and shown.
function(dos_coff_program target)
    set_target_properties(${target} PROPERTIES SUFFIX ".exe" LINK_DEPENDS "${DOS_COFF_LINKER_SCRIPT};${DOS_LOADER}")
    add_dependencies(${target} dos_loader)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} -m tools.dos.put_loader ${DOS_LOADER} $<TARGET_FILE:${target}>
                --keep-coff $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.coff
        COMMAND ${Python3_EXECUTABLE} -m tools.dos.loader_settings $<TARGET_FILE:${target}>
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Putting the loader in front of $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
endfunction()

add_executable(dosdigest_exe ${PROJECT_SOURCE_DIR}/src/runtime/dos/entry.cpp)
set_target_properties(dosdigest_exe PROPERTIES OUTPUT_NAME dosdigest)
target_link_libraries(dosdigest_exe PRIVATE dos_runtime dos_side platform_common digest_core)
dos_coff_program(dosdigest_exe)

if(DIGEST_TESTS)
    enable_testing()
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/dos_exe ${CMAKE_BINARY_DIR}/tests/dos_exe)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/freedos ${CMAKE_BINARY_DIR}/tests/freedos)
endif()

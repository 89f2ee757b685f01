# The form of windigest.exe, included by the Win32 side for Windows builds: link
# options, our own real-mode stub written over the linker's, a check of the
# finished image, and the zip for users on Windows.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(WINDIGEST_TOOLS_PE ${PROJECT_SOURCE_DIR}/tools/pe)

# Console program for Windows 4.0 and later with a 1 MiB stack, reserved and
# committed whole at the start, so that it never has to grow on demand. No C
# run time's start-up and no C++ library: the program enters at its own entry
# (win32_entry.cpp) and imports from kernel32.dll and msvcrt.dll the functions
# it calls, nothing more; libgcc only for the helpers that the compiler calls
# (64-bit division, stack probes). Unused sections go, the symbols too (the
# shipped image carries no debug information); no time stamp, so that two
# builds of the same sources give the same bytes.
function(windigest_exe_form target)
    target_link_options(${target} PRIVATE
        -nostdlib
        -Wl,--entry=_windigest_entry
        -Wl,--subsystem,console:4.0
        -Wl,--major-os-version,4 -Wl,--minor-os-version,0
        "SHELL:-Xlinker --stack -Xlinker 0x100000,0x100000"
        -Wl,--gc-sections -s
        -Wl,--no-insert-timestamp)
    target_link_libraries(${target} PRIVATE kernel32 msvcrt gcc)
endfunction()

# The stub: assembled as 16-bit code and cut out as a flat block. Its path is
# global: the checks in the test tree compare the image with it.
set(WINDIGEST_DOS_STUB ${CMAKE_BINARY_DIR}/dos_stub/dos_stub.bin CACHE INTERNAL "the assembled real-mode stub")
add_custom_command(
    OUTPUT ${WINDIGEST_DOS_STUB}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos_stub
    COMMAND ${CMAKE_C_COMPILER} -c -x assembler ${WINDIGEST_TOOLS_PE}/dos_stub.s
            -o ${CMAKE_BINARY_DIR}/dos_stub/dos_stub.o
    COMMAND ${CMAKE_OBJCOPY} -O binary -j .text ${CMAKE_BINARY_DIR}/dos_stub/dos_stub.o
            ${WINDIGEST_DOS_STUB}
    DEPENDS ${WINDIGEST_TOOLS_PE}/dos_stub.s
    COMMENT "Assembling the real-mode stub")
add_custom_target(windigest_dos_stub DEPENDS ${WINDIGEST_DOS_STUB})

# Included by the Win32 side once it has defined the windigest target.
function(windigest_exe_finish)
    if(NOT TARGET windigest)
        message(FATAL_ERROR "windigest-exe.cmake: no windigest target to give its form")
    endif()
    windigest_exe_form(windigest)
    set_target_properties(windigest PROPERTIES SUFFIX ".exe")
    add_dependencies(windigest windigest_dos_stub)
    set_property(TARGET windigest APPEND PROPERTY LINK_DEPENDS ${WINDIGEST_DOS_STUB})
    add_custom_command(TARGET windigest POST_BUILD
        COMMAND ${Python3_EXECUTABLE} -m tools.pe.put_dos_stub
                --stub ${WINDIGEST_DOS_STUB} --image $<TARGET_FILE:windigest>
        COMMAND ${Python3_EXECUTABLE} -m tools.pe.check_form $<TARGET_FILE:windigest>
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Writing the real-mode stub into windigest.exe and checking its form"
        VERBATIM)

    # The packages for users (WINDIGST.EXE with its manual) are made by scripts/dist.
endfunction()
windigest_exe_finish()

# The form of windigest.exe, included by the Win32 side for Windows builds: link
# options, our own real-mode stub written over the linker's, a check of the
# finished image, and the zip for users on Windows.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(WINDIGEST_TOOLS_PE ${PROJECT_SOURCE_DIR}/tools/pe)

# Console program for Windows 4.0 and later with a 1 MiB stack, reserved and
# committed whole at the start, so that it never has to grow on demand. The GCC
# run-time libraries go in statically so that only the system's DLLs are needed;
# no time stamp, so that two builds of the same sources give the same bytes.
function(windigest_exe_form target)
    target_link_options(${target} PRIVATE
        -static-libgcc -static-libstdc++
        -Wl,--subsystem,console:4.0
        -Wl,--major-os-version,4 -Wl,--minor-os-version,0
        "SHELL:-Xlinker --stack -Xlinker 0x100000,0x100000"
        -Wl,--no-insert-timestamp)
endfunction()

# The stub: assembled as 16-bit code and cut out as a flat block.
set(WINDIGEST_DOS_STUB ${CMAKE_BINARY_DIR}/dos_stub/dos_stub.bin)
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

# Needs the windigest target: run now, or once the Win32 side's directory has
# defined it if this file was included before.
function(windigest_exe_finish)
    if(NOT TARGET windigest)
        message(FATAL_ERROR "windigest-exe.cmake: no windigest target to give its form")
    endif()
    windigest_exe_form(windigest)
    set_target_properties(windigest PROPERTIES SUFFIX ".exe")
    add_dependencies(windigest windigest_dos_stub)
    set_property(TARGET windigest APPEND PROPERTY LINK_DEPENDS ${WINDIGEST_DOS_STUB})
    add_custom_command(TARGET windigest POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${WINDIGEST_TOOLS_PE}/put_dos_stub.py
                --stub ${WINDIGEST_DOS_STUB} --image $<TARGET_FILE:windigest>
        COMMAND ${Python3_EXECUTABLE} ${WINDIGEST_TOOLS_PE}/check_form.py $<TARGET_FILE:windigest>
        COMMENT "Writing the real-mode stub into windigest.exe and checking its form"
        VERBATIM)

    install(TARGETS windigest RUNTIME DESTINATION .)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                   ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME windigest)
    set(CPACK_PACKAGE_FILE_NAME windigest-${PROJECT_VERSION}-win32)
    set(CPACK_PACKAGE_VENDOR "windigest")
    include(CPack)
endfunction()
if(TARGET windigest)
    windigest_exe_finish()
else()
    cmake_language(DEFER CALL windigest_exe_finish)
endif()

# Its checks (form, stub in DOSBox, runs under Wine, the zip) belong to this build.
if(DIGEST_TESTS)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/exe-win32 ${CMAKE_BINARY_DIR}/tests/exe-win32)
endif()

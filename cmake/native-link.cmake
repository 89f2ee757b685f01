# How the native windigest and dosdigest link: statically, C and C++ libraries
# included. On a small file the whole run is the process's start, and the
# dynamic loader's work (finding, mapping and relocating libstdc++, libgcc_s,
# libm and libc, and binding their symbols) was most of it; a static program
# starts with one mapping of its own and a handful of system calls. glibc's
# static libraries come with libc6-dev, libstdc++'s with g++.
#
# Not static, because their tools need the shared libraries: builds with
# sanitizers or coverage (their run times are shared objects or want the
# dynamic loader), and valgrind's runs (memcheck replaces malloc only in a
# shared C library, and glibc's static start-up reads as uninitialised to it),
# which get a dynamic twin of each program from digest_dynamic_twin.
include_guard(GLOBAL)

set(digest_instrumented_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
if(digest_instrumented_flags MATCHES "-fsanitize|--coverage|-fprofile-arcs|-fprofile-instr-generate")
    set(digest_static_default OFF)
else()
    set(digest_static_default ON)
endif()
option(DIGEST_STATIC_PROGRAMS "Link the native windigest and dosdigest statically" ${digest_static_default})

# -static, not -static-pie: the same start-up time here, and -static-pie would
# need every object compiled as PIE, which clang 14 (the fuzz build) does not do
# by default.
function(digest_native_program target)
    if(DIGEST_STATIC_PROGRAMS)
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()

# twin: target's objects and libraries, linked against the shared libraries.
function(digest_dynamic_twin target twin)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    add_executable(${twin} $<TARGET_OBJECTS:${target}>)
    if(libraries)
        target_link_libraries(${twin} PRIVATE ${libraries})
    endif()
endfunction()

# Links target with libraries that call each other (the driver calls a side,
# the side calls the driver): one group, scanned again until nothing is
# missing, whatever their order.
function(digest_link_group target)
    list(JOIN ARGN "," members)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${members}>")
endfunction()

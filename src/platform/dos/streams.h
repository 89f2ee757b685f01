// The DOS side's buffered streams (platform::fopen and the rest, streams.cpp):
// what the end of the program needs of them.
#pragma once

namespace dos {

// Writes out and closes every stream still open, as the C library's exit does.
void close_all_streams();

// Gives back the DOS memory block of long reads, if one was taken; a later
// long read asks for it again.
void free_read_block();

}  // namespace dos

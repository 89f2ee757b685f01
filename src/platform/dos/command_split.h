// Splitting a command line or a response file into arguments.
#pragma once

#include <cstdint>

#include "platform/dos/argument_memory.h"

namespace dos {

struct SplitCursor {
    const char* text;
    std::uint32_t length;
    std::uint32_t position;
};

inline bool is_white_space(char byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

// The next argument into argument (cleared first); false when none is left.
// White space (9 to 13, 32) separates arguments; a single or double quote runs
// to the next one of its kind and is dropped; a backslash right before a quote
// makes it an ordinary character; "" alone is an empty argument. quoted tells
// whether any part was quoted: such an argument is neither a pattern nor a
// response file.
bool next_argument(SplitCursor& cursor, Bytes& argument, bool& quoted);

}  // namespace dos

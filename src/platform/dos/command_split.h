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
// White space (9 to 13, 32) separates arguments; a double quote runs to the
// next one and is dropped; so does a single quote, but only where an argument
// begins: inside one it is an ordinary character, as in IT'S.TXT and #1'000.
// A backslash right before either quote makes it an ordinary character; ""
// alone is an empty argument. A NUL byte ends the argument's text: DOS reads
// a name only up to it, so what follows, to where the argument ends, is
// dropped (and the argument keeps its place among the others). quoted tells
// whether any part was quoted: such an argument is neither a pattern nor a
// response file.
bool next_argument(SplitCursor& cursor, Bytes& argument, bool& quoted);

}  // namespace dos

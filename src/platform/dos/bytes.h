// Byte copies for the DOS side, which has no C library: the compiler's own
// builtin, which becomes the run time's memcpy when not inlined.
#pragma once

#include <cstddef>

namespace dos {

inline void copy_bytes(void* target, const void* source, std::size_t length)
{
    if (length != 0) __builtin_memcpy(target, source, length);
}

}  // namespace dos

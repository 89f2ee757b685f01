// Byte moves for the DOS side, which has no C library: the compiler's own
// builtins, which become the run time's memcpy/memset/memmove when not inlined.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

inline void copy_bytes(void* target, const void* source, std::size_t length)
{
    if (length != 0) __builtin_memcpy(target, source, length);
}

inline void move_bytes(void* target, const void* source, std::size_t length)
{
    if (length != 0) __builtin_memmove(target, source, length);
}

inline void fill_bytes(void* target, std::uint8_t value, std::size_t length)
{
    if (length != 0) __builtin_memset(target, value, length);
}

inline std::size_t zero_terminated_length(const char* text)
{
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace dos

// Memory for building the argument vector, all of it from allocate_memory.
// Running out ends the start-up with its message: these never fail back.
#pragma once

#include <cstdint>

namespace dos {

// "No memory to gather arguments" on handle 2, return code 1.
[[noreturn]] void out_of_argument_memory();

// A growing byte string.
struct Bytes {
    char* data;
    std::uint32_t length;
    std::uint32_t capacity;

    void append(const char* bytes, std::uint32_t count);
    void append_byte(char byte) { append(&byte, 1); }
    // Makes count more bytes at the end and returns where they start.
    char* extend(std::uint32_t count);
    void clear() { length = 0; }
    void release();
};

// Texts kept one after another, each with the flag that it was quoted.
struct TextList {
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        bool quoted;
    };
    Bytes pool;
    Entry* entries;
    std::uint32_t count;
    std::uint32_t capacity;

    void add(const char* bytes, std::uint32_t length, bool quoted);
    const char* bytes(std::uint32_t index) const { return pool.data + entries[index].offset; }
    std::uint32_t length(std::uint32_t index) const { return entries[index].length; }
    bool quoted(std::uint32_t index) const { return entries[index].quoted; }
    // Puts entries first..count-1 in order of their bytes (unsigned, a prefix first).
    void sort_from(std::uint32_t first);
    // After sort_from: keeps one entry of each run of equal texts.
    void drop_repeats_from(std::uint32_t first);
    void release();
};

}  // namespace dos

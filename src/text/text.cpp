// Text storage: grows by doubling, so building a text byte by byte stays linear.
// Builtins rather than <cstring>: the DOS build has no C library headers.
#include "text/text.h"

// Builds, copies, moves and compares byte strings held in one owned heap block. Copies and
// additions pass through append, which has reserve make room, then writes the bytes and a new
// terminator. Moves take over the block instead.
Text::Text(const char* zero_terminated) : Text(zero_terminated, zero_terminated_length(zero_terminated)) {}

Text::Text(const char* bytes, std::size_t length)
{
    append(bytes, length);
}

Text::Text(const Text& other) : Text(other.data(), other.length()) {}

Text::Text(Text&& other) noexcept
    : bytes_(other.bytes_), length_(other.length_), capacity_(other.capacity_)
{
    // The source becomes an empty text without a block, so its destructor frees nothing and it can
    // be appended to again.
    other.bytes_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

Text& Text::operator=(const Text& other)
{
    // Clearing first would lose the bytes if both were the same text.
    if (this != &other) {
        clear();
        append(other.data(), other.length());
    }
    return *this;
}

Text& Text::operator=(Text&& other) noexcept
{
    if (this != &other) {
        delete[] bytes_;
        bytes_ = other.bytes_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.bytes_ = nullptr;
        other.length_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

Text::~Text()
{
    delete[] bytes_;
}

void Text::reserve(std::size_t capacity)
{
    // Without a block even capacity 0 allocates, since append writes a terminator after zero bytes
    // too.
    if (capacity <= capacity_ && bytes_ != nullptr) return;
    // Capacities run 15, 31, 63; a request for 100 at capacity 15 gets exactly 100, in a block of
    // 101.
    std::size_t grown = capacity_ < 15 ? 15 : capacity_ * 2 + 1;
    if (grown < capacity) grown = capacity;
    char* bytes = new char[grown + 1];
    if (length_ != 0) __builtin_memcpy(bytes, bytes_, length_);
    bytes[length_] = 0;
    delete[] bytes_;
    bytes_ = bytes;
    capacity_ = grown;
}

Text& Text::append(const char* bytes, std::size_t length)
{
    // The source may lie inside this text (t.append(t)): find it again after growing.
    bool inside = bytes_ != nullptr && bytes >= bytes_ && bytes < bytes_ + length_;
    std::size_t offset = inside ? static_cast<std::size_t>(bytes - bytes_) : 0;
    reserve(length_ + length);
    if (inside) bytes = bytes_ + offset;
    if (length != 0) __builtin_memmove(bytes_ + length_, bytes, length);
    length_ += length;
    bytes_[length_] = 0;
    return *this;
}

Text& Text::append(const char* zero_terminated)
{
    return append(zero_terminated, zero_terminated_length(zero_terminated));
}

Text& Text::append_byte(unsigned char value)
{
    char byte = static_cast<char>(value);
    return append(&byte, 1);
}

bool operator==(const Text& a, const Text& b)
{
    // Lengths are compared first, so memcmp stays within both texts; zero bytes inside count like
    // others.
    return a.length_ == b.length_ && __builtin_memcmp(a.data(), b.data(), a.length_) == 0;
}

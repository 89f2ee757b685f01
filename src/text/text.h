// Text: the program's byte string. Bytes pass through unchanged (no code page),
// the storage is owned and always zero-terminated so that names reach C file APIs.
// Kept to <cstddef>/<cstdint> so that the freestanding DOS build can use it too.
#pragma once

#include <cstddef>
#include <cstdint>

// ASCII upper case, the only case the program knows: a..z to A..Z, every other
// byte as it is. One definition for the DOS side, the stand-ins and the tests.
constexpr unsigned char ascii_upper(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}
constexpr char ascii_upper(char byte)
{
    return static_cast<char>(ascii_upper(static_cast<unsigned char>(byte)));
}

// The length of a zero-terminated string: strlen, for the builds that have no
// C library (the DOS side, and the strlen that compiled code calls in both
// cross builds).
constexpr std::size_t zero_terminated_length(const char* text)
{
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// The digit of a value 0 to 15, upper case: the digest and the size texts.
constexpr char digit_character(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

class Text {
public:
    Text() = default;
    Text(const char* zero_terminated);  // NOLINT: texts are written as literals everywhere
    Text(const char* bytes, std::size_t length);
    Text(const Text& other);
    Text(Text&& other) noexcept;
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept;
    ~Text();

    std::size_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    // Never null; the byte behind the last one is 0.
    const char* data() const { return bytes_ != nullptr ? bytes_ : ""; }
    // Positions count from 0 here; callers that count from 1 subtract.
    unsigned char byte(std::size_t position) const
    {
        return static_cast<unsigned char>(bytes_[position]);
    }
    void set_byte(std::size_t position, unsigned char value)
    {
        bytes_[position] = static_cast<char>(value);
    }

    Text& append(const char* bytes, std::size_t length);
    Text& append(const Text& other) { return append(other.data(), other.length()); }
    Text& append(const char* zero_terminated);
    Text& append_byte(unsigned char value);
    void clear() { length_ = 0; if (bytes_ != nullptr) bytes_[0] = 0; }
    // Makes room for at least capacity bytes without changing the text.
    void reserve(std::size_t capacity);

    friend bool operator==(const Text& a, const Text& b);

private:
    char* bytes_ = nullptr;
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;  // bytes usable before the terminator
};

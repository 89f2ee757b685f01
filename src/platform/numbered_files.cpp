// The numbered-file table: file numbers 1 to 255 over the side's stream
// functions, with one error register read right after each operation.
// Shared by both sides; the driver uses it for the result file only. A file it
// made itself and could not write whole is deleted at its close, so a failed
// save leaves no empty or partial file and its name stays free.
#include "platform/numbered_files.h"

#include "buffer_sizes.h"

#include "platform/services.h"

namespace platform {
namespace {

constexpr unsigned last_file_number = 255;
// Fully buffered, so a result text reaches the disk in one write at close
// (in the build with small sizes, in several).
constexpr std::uint32_t file_buffer_size = sizes::result_file_buffer;

struct FileSlot {
    Stream* stream = nullptr;
    bool made_here = false;     // by open_file_for_writing: the file is ours to delete
    bool write_failed = false;  // a put_text fell short
    std::uint32_t bytes_written = 0;
    Text name;                  // kept for the delete, for files made here only
};

FileSlot file_table[last_file_number + 1];  // slot 0 is never used
unsigned error_register = file_ok;

bool is_valid_number(unsigned file_number)
{
    return file_number >= 1 && file_number <= last_file_number;
}

bool is_open(unsigned file_number)
{
    return is_valid_number(file_number) && file_table[file_number].stream != nullptr;
}

void take_slot(unsigned file_number, Stream* stream, bool made_here, Text&& name)
{
    setvbuf(stream, nullptr, full_buffering, file_buffer_size);
    file_table[file_number] = FileSlot{stream, made_here, false, 0, static_cast<Text&&>(name)};
    error_register = file_ok;
}

}  // namespace

unsigned free_file_number()
{
    for (unsigned number = 1; number <= last_file_number; ++number) {
        if (file_table[number].stream == nullptr) return number;
    }
    return 0;
}

void open_file_for_reading(const Text& name, unsigned file_number)
{
    if (!is_valid_number(file_number) || is_open(file_number)) {
        error_register = file_invalid_call;
        return;
    }
    Stream* stream = fopen(name, "rb");
    if (stream == nullptr) {
        error_register = file_cannot_open;
        return;
    }
    take_slot(file_number, stream, false, Text());
}

void open_file_for_writing(const Text& name, unsigned file_number)
{
    if (!is_valid_number(file_number) || is_open(file_number)) {
        error_register = file_invalid_call;
        return;
    }
    // The name is copied before the file exists: running out of memory then
    // leaves nothing behind.
    Text kept_name = name;
    // Never "wb": a file that exists, readable or not, must not be emptied.
    bool name_taken = false;
    Stream* stream = create_new_file(name, name_taken);
    if (stream == nullptr) {
        error_register = name_taken ? file_name_taken : file_cannot_open;
        return;
    }
    take_slot(file_number, stream, true, static_cast<Text&&>(kept_name));
}

void put_text(unsigned file_number, const Text& text)
{
    if (text.empty()) {
        error_register = file_ok;
        return;
    }
    if (!is_open(file_number)) {
        error_register = file_invalid_call;
        return;
    }
    auto length = static_cast<std::uint32_t>(text.length());
    FileSlot& slot = file_table[file_number];
    std::uint32_t written = fwrite(text.data(), 1, length, slot.stream);
    if (written < length) slot.write_failed = true;
    slot.bytes_written += written;
    error_register = written < length ? file_write_failed : file_ok;
}

void close_file(unsigned file_number)
{
    if (!is_open(file_number)) {
        error_register = file_invalid_call;
        return;
    }
    FileSlot& slot = file_table[file_number];
    bool closed = fclose(slot.stream) == 0;
    if (slot.made_here && closed && !slot.write_failed) closed = saved_whole(slot.name, slot.bytes_written);
    if (slot.made_here && (!closed || slot.write_failed)) remove_file(slot.name);
    slot = FileSlot{};  // free whatever the close reported
    error_register = closed ? file_ok : file_write_failed;
}

unsigned file_error()
{
    return error_register;
}

void close_every_file_number()
{
    for (unsigned number = 1; number <= last_file_number; ++number) {
        if (file_table[number].stream != nullptr) close_file(number);
    }
}

}  // namespace platform

// The scripted platform behind the driver tests (see fake_platform.h).
#include "fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

// Answers console, argument, tick and file calls from one in-memory Platform, which a test fills
// before a run and inspects afterwards. fopen gives a stream that reads bytes held in files, or
// zeros when virtual_size is set; create_new_file gives one that gathers writes in its own buffer,
// and fclose copies that buffer into files. Streams are heap objects that fclose deletes, so a
// stream must be closed once and not used again. They keep a name, not a pointer to the file, so
// replacing the state while an input is open breaks its lookup.
struct Stream {
    std::string name;
    bool writing = false;
    std::uint64_t position = 0;
    std::uint64_t delivered = 0;  // bytes handed out so far, for read_error_at
    std::size_t read_calls = 0;
    std::string written;
};

}  // namespace platform

namespace fake {
namespace {
std::unique_ptr<Platform> current = std::make_unique<Platform>();

std::uint64_t input_size(const platform::Stream& stream)
{
    if (current->virtual_size != 0) return current->virtual_size;
    return current->files.at(stream.name).bytes.size();
}
}  // namespace

Platform& state()
{
    return *current;
}

void reset()
{
    // Destroys the old state, so a reference taken from state() before this call dangles.
    current = std::make_unique<Platform>();
}

}  // namespace fake

namespace platform {

using fake::state;

void print_text(const Text& text)
{
    state().console.append(text.data(), text.length());
}

void print_line(const Text& text)
{
    print_text(text);
    state().console.append("\r\n");
}

void print_empty_line()
{
    state().console.append("\r\n");
}

Text argument_text(std::uint32_t index)
{
    const auto& arguments = state().arguments;
    // Index 0 is refused first because index - 1 would wrap; with two arguments, index 2 reads
    // arguments[1] and index 3 gives an empty Text.
    if (index == 0 || index > arguments.size()) return Text();
    const std::string& argument = arguments[index - 1];
    return Text(argument.data(), argument.size());
}

Text upper_case(const Text& text)
{
    Text upper = text;
    for (std::size_t i = 0; i < upper.length(); ++i) upper.set_byte(i, ascii_upper(upper.byte(i)));
    return upper;
}

Text decimal_text(std::uint32_t value)
{
    return Text(std::to_string(value).c_str());
}

Text decimal_text(std::uint64_t value)
{
    return Text(std::to_string(value).c_str());
}

void prepare_tick_clock() {}

void read_ticks(TickCount& out)
{
    auto& ticks = state().ticks;
    out = ticks.front();
    // Keeping the last reading means front() has a value as long as the test supplied at least
    // one: {5, 9} reads as 5, 9, 9.
    if (ticks.size() > 1) ticks.pop_front();
    state().tick_reads += 1;
}

bool shows_size_hint()
{
    return state().size_hint;
}

Stream* fopen(const Text& name, const char* mode)
{
    auto found = state().files.find(name.data());
    if (std::strcmp(mode, "rb") != 0 || found == state().files.end() || !found->second.readable) {
        return nullptr;
    }
    state().open_inputs += 1;
    auto* stream = new Stream;
    stream->name = name.data();
    return stream;
}

int fseek(Stream* stream, std::int32_t offset, int origin)
{
    std::uint64_t base = origin == seek_end ? fake::input_size(*stream) : 0;
    // Widening through int64 keeps the sign, and the unsigned sum then wraps into a subtraction:
    // base 100 with offset -1 gives 99.
    stream->position = base + static_cast<std::uint64_t>(static_cast<std::int64_t>(offset));
    return 0;
}

std::int32_t ftell(Stream* stream)
{
    if (state().forced_tell != -2) return static_cast<std::int32_t>(state().forced_tell);
    return stream->position > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(stream->position);
}

std::uint32_t fread(void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream)
{
    auto& fake = state();
    fake.read_requests.push_back(count);
    std::size_t call = stream->read_calls++;
    if (fake.read_claims_more && call == 0) return count + 1;
    // The min makes a position past the end leave 0 bytes instead of wrapping to a huge count.
    std::uint64_t size_left = fake::input_size(*stream) - std::min(stream->position, fake::input_size(*stream));
    std::uint64_t wanted = std::min<std::uint64_t>(std::uint64_t{size} * count, size_left);
    if (call < fake.read_limits.size()) wanted = std::min<std::uint64_t>(wanted, fake.read_limits[call]);
    if (fake.read_error_at >= 0) {
        auto error_at = static_cast<std::uint64_t>(fake.read_error_at);
        if (stream->delivered >= error_at) return 0;
        // Cuts the read at the error point: with read_error_at 10 and 8 bytes delivered, a request
        // for 5 gives 2, and the next call returns 0.
        wanted = std::min(wanted, error_at - stream->delivered);
    }
    if (fake.virtual_size != 0) {
        std::memset(buffer, 0, wanted);
    } else {
        std::memcpy(buffer, fake.files.at(stream->name).bytes.data() + stream->position, wanted);
    }
    stream->position += wanted;
    stream->delivered += wanted;
    return static_cast<std::uint32_t>(wanted);
}

std::uint32_t fwrite(const void* buffer, std::uint32_t size, std::uint32_t count, Stream* stream)
{
    if (state().fail_write) return 0;
    stream->written.append(static_cast<const char*>(buffer), std::size_t{size} * count);
    return count;
}

int setvbuf(Stream*, char*, int, std::uint32_t)
{
    return 0;
}

int fclose(Stream* stream)
{
    int result = 0;
    if (stream->writing) {
        if (state().fail_close) {
            // The empty entry made by create_new_file stays as it was, so the buffered bytes never
            // reach files.
            result = -1;
        } else {
            state().files[stream->name].bytes = stream->written;
        }
    } else {
        state().open_inputs -= 1;
    }
    delete stream;
    return result;
}

Stream* create_new_file(const Text& name, bool& name_taken)
{
    auto& fake = state();
    name_taken = false;
    // Must come before the lookup below, so that the new entry makes this same create report the
    // name as taken.
    if (fake.appears_on_create == name.data()) fake.files[name.data()].bytes = "appeared meanwhile";
    if (fake.files.count(name.data()) != 0) {
        name_taken = true;
        return nullptr;
    }
    // name_taken is still false here, so a caller can tell this failure from an existing name.
    if (fake.fail_create) return nullptr;
    fake.files[name.data()].bytes = "";  // the file exists, empty, from here on
    auto* stream = new Stream;
    stream->name = name.data();
    stream->writing = true;
    return stream;
}

bool saved_whole(const Text& name, std::uint32_t length)
{
    auto found = state().files.find(name.data());
    return found != state().files.end() && found->second.bytes.size() == length;
}

bool remove_file(const Text& name)
{
    state().removed.push_back(name.data());
    return state().files.erase(name.data()) != 0;
}

void exit_process(int status)
{
    // The driver tests run the stages, never the whole program; a death test
    // of end_program reads what the files held when the process ended.
    for (const auto& [name, file] : state().files) std::fprintf(stderr, "%s holds %s\n", name.c_str(), file.bytes.c_str());
    std::fprintf(stderr, "exit %d\n", status);
    // abort() does not pass the status on, so the line printed above is where a death test can see
    // it.
    std::abort();
}

}  // namespace platform

// The run, stage by stage in the order it happens: start-up and command line,
// input sizing, the hashing pass, the final report, the result file.
// A stage that meets a fatal condition prints its message and sets failed;
// run_stages stops after it. Every way out ends with status 0.
#include "run/driver.h"

#include "md5/digest_text.h"
#include "run/file_name_increment.h"
#include "run/size_override.h"
#include "text/number_format.h"

namespace {

using platform::print_empty_line;
using platform::print_line;
using platform::print_text;

#ifndef DIGEST_VERSION
#error "DIGEST_VERSION comes from the project's version (src/run/CMakeLists.txt)"
#endif

const char* const banner_lines[3] = {
    "| windigest / dosdigest " DIGEST_VERSION " - MD5 digest of one file |",
    "| MD5 of RFC 1321: four rounds of 16 steps per 64-byte block |",
    "| Syntax: MD5 infile [outfile] [$sizeoverride] [#sizeoverride] |",
};

constexpr std::uint8_t size_text_flags = size_flags::decimal | size_flags::hexadecimal | size_flags::binary_prefix;
constexpr std::uint8_t last_argument_index = 255;  // arg_index is 8 bits wide
constexpr std::uint32_t first_chunk_length = 8192;
constexpr std::uint8_t progress_lines = 5;
constexpr std::uint32_t progress_thresholds[progress_lines] = {3, 12, 50, 200, 900};
constexpr std::uint8_t result_name_tries = 20;

Text joined(const char* a, const Text& b, const char* c)
{
    Text text(a);
    text.append(b).append(c);
    return text;
}

// ---- Start-up, banner and command line.

void print_banner()
{
    print_empty_line();
    print_line(banner_lines[0]);
    print_line(banner_lines[1]);
    print_empty_line();
    print_line(banner_lines[2]);
    print_empty_line();
}

// Classifies each argument by its first character alone: "#" or "$" an
// override (the last one wins), anything above "$" a name, anything below ignored.
// The scan ends at the first empty argument.
void scan_arguments(RunState& state)
{
    state.arg_index = 1;
    for (;;) {
        state.arg_text = platform::upper_case(platform::argument_text(state.arg_index));
        if (state.arg_text.empty()) break;
        state.first_code = state.arg_text.byte(0);
        if (state.first_code == '#' || state.first_code == '$') {
            number_text = state.arg_text;
            parse_size_override(false, state.size_override);
        } else if (state.first_code > '$') {
            if (state.input_name.empty()) {
                state.input_name = state.arg_text;
            } else {
                state.output_name = state.arg_text;
            }
        }
        // The index would wrap after the 255th argument: stop there, which the
        // count check then refuses as too many.
        if (state.arg_index == last_argument_index) break;
        state.arg_index += 1;
    }
}

void check_argument_count(RunState& state)
{
    if (state.arg_index != 1 && state.arg_index <= 4) return;
    print_text("FATAL: ");
    print_text(state.arg_index == 1 ? "No" : "Too many");
    print_line(" arguments found !!!");
    print_empty_line();
    state.failed = true;
}

// ---- The hashing pass.

void measure_elapsed(RunState& state)
{
    state.now_ticks = 0;
    platform::read_ticks(state.now_ticks);
    state.elapsed_ticks = state.now_ticks - state.start_ticks;
    // Ticks of 1/18.2 s to whole seconds, rounded: (t * 5 + 45) / 91, modulo 2^64.
    state.elapsed_seconds = static_cast<std::uint32_t>((state.elapsed_ticks * 5 + 45) / 91);
}

void print_progress_line(const RunState& state)
{
    Text line = platform::decimal_text(state.elapsed_seconds);
    line.append(" s , ");
    if (state.bytes_hashed < state.expected_size) {
        line.append(platform::decimal_text(state.bytes_hashed * 100 / state.expected_size));
        line.append(" %");
    } else {
        line.append("??? , ");
        line.append(platform::decimal_text(state.bytes_hashed >> 20));
        line.append(" MiB");
    }
    print_line(line);
}

// ---- The result file.

// Finds the first free name among at most 20 and opens it as a new file.
// A name is taken when it can be opened for reading, or when the exclusive
// create finds it there after all (unreadable, or made meanwhile).
// Returns the number of increments made; 20 means the search gave up.
std::uint8_t open_free_result_name(std::uint8_t& file_number, unsigned& open_error)
{
    std::uint8_t retry_count = 0;
    for (;;) {
        file_number = static_cast<std::uint8_t>(platform::free_file_number());
        platform::open_file_for_reading(candidate_name, file_number);
        bool taken = platform::file_error() == platform::file_ok;
        platform::close_file(file_number);
        if (!taken) {
            file_number = static_cast<std::uint8_t>(platform::free_file_number());
            platform::open_file_for_writing(candidate_name, file_number);
            open_error = platform::file_error();
            if (open_error != platform::file_name_taken) return retry_count;
        }
        increment_file_name();
        retry_count += 1;
        if (candidate_name.empty()) retry_count = result_name_tries;
        if (retry_count == result_name_tries) return retry_count;
    }
}

}  // namespace

void start_up(RunState& state)
{
    print_banner();
    platform::prepare_tick_clock();
    unit_letters = "KMGTPE";
    state.line_end = "\r\n";
    state.input_name.clear();
    state.output_name.clear();
    state.failed = false;
    state.size_override = 0;

    scan_arguments(state);
    if (state.size_override > size_limit) state.size_override = size_limit;
    check_argument_count(state);
}

void open_input(RunState& state)
{
    // An empty name (an override alone) fails like a missing file.
    state.input_file = state.input_name.empty() ? nullptr : platform::fopen(state.input_name, "rb");
    if (state.input_file == nullptr) {
        print_line(joined("FATAL: Failed to open file \"", state.input_name, "\" !!!"));
        state.failed = true;
    } else if (state.size_override != 0) {
        print_text("Size override -> ");
        state.expected_size = state.size_override;
        format_size(state.expected_size, size_text_flags);
        print_line(number_text);
    } else {
        print_text("GetFileSizeEx -> ");
        platform::fseek(state.input_file, 0, platform::seek_end);
        // A negative position (an error, or 2 GiB and more) widens to far
        // above the limit and is refused with the empty file.
        std::int64_t position = platform::ftell(state.input_file);
        state.expected_size = static_cast<std::uint64_t>(position);
        platform::fseek(state.input_file, 0, platform::seek_start);
        if (state.expected_size == 0 || state.expected_size > size_limit) {
            print_line("???");
            print_line("FATAL: Empty or corrupt file !!!");
            platform::fclose(state.input_file);
            state.input_file = nullptr;
            state.failed = true;
        } else {
            format_size(state.expected_size, size_text_flags);
            print_line(number_text);
        }
        print_empty_line();
        if (platform::shows_size_hint()) {
            print_line("(believe with care or use size override next time)");
        }
    }
    print_empty_line();
}

void hash_input(RunState& state)
{
    platform::read_ticks(state.start_ticks);
    state.chunk_length = first_chunk_length;
    state.progress_step = 0;
    state.bytes_hashed = 0;
    md5_init(state.md5_context);

    for (;;) {
        if (state.size_override != 0 && state.bytes_hashed == state.size_override) break;
        state.read_count = platform::fread(state.read_buffer, 1, state.chunk_length, state.input_file);
        // End of file and read errors both show as 0 and end the pass alike.
        if (state.read_count == 0 || state.read_count > state.chunk_length) break;
        if (state.size_override != 0 && state.read_count > state.size_override - state.bytes_hashed) {
            state.read_count = static_cast<std::uint32_t>(state.size_override - state.bytes_hashed);
        }
        if (state.read_count == 0) break;
        state.bytes_hashed += state.read_count;
        md5_update(state.md5_context, state.read_buffer, state.read_count);
        if (state.chunk_length < read_buffer_size) state.chunk_length *= 2;

        measure_elapsed(state);
        state.report_due = state.progress_step < progress_lines &&
                           state.elapsed_seconds >= progress_thresholds[state.progress_step];
        if (state.report_due) {
            print_progress_line(state);
            state.progress_step += 1;
        }
    }

    md5_final(state.digest, state.md5_context);
    platform::fclose(state.input_file);
    state.input_file = nullptr;
    if (state.progress_step != 0) print_empty_line();
    measure_elapsed(state);
}

void report_result(RunState& state)
{
    if (state.bytes_hashed != state.expected_size) {
        print_line("WARNING: File size problem :-D");
        print_empty_line();
    }
    format_size(state.bytes_hashed, size_text_flags);
    state.digest_text = digest_to_hex(state.digest);
    state.result_text = state.input_name;
    state.result_text.append(" ").append(number_text).append(state.line_end);
    state.result_text.append(state.digest_text).append(state.line_end);
    print_line(state.result_text);

    print_line("Time <===> Performance");
    if (state.elapsed_ticks < 25) {
        print_text("Less than 1.5 s <===> ??? (File too small, take a bigger one to test)");
    } else {
        // Bytes / 1024 per ticks / 18.2 seconds. The divisor is 0 only for a
        // multiple of 2^54 ticks, which no clock gives; refuse to divide by it anyway.
        std::uint64_t divisor = state.elapsed_ticks * 5120;
        std::uint64_t kib_per_second = divisor == 0 ? 0 : state.bytes_hashed * 91 / divisor;
        Text line = platform::decimal_text(state.elapsed_seconds);
        line.append(" s <===> ").append(platform::decimal_text(kib_per_second)).append(" KiB/s !!!");
        print_text(line);
        if (kib_per_second < 1024) print_text(" BUH it's slooooooooow !!!");
    }
    print_empty_line();
    print_empty_line();
}

void write_result_file(RunState& state)
{
    print_text(joined("Writing result to file: \"", state.output_name, "\" ... "));
    candidate_name = state.output_name;

    std::uint8_t file_number = 0;
    unsigned open_error = platform::file_ok;
    std::uint8_t retry_count = open_free_result_name(file_number, open_error);

    if (retry_count == result_name_tries) {
        print_line("file exists and increment failed !!!");
        state.failed = true;
    } else {
        if (retry_count != 0) {
            state.output_name = candidate_name;
            print_text(joined("oops, file \"", state.output_name, "\" ... "));
        }
        if (open_error != platform::file_ok) {
            state.failed = true;
        } else {
            platform::put_text(file_number, state.result_text);
            if (platform::file_error() != platform::file_ok) state.failed = true;
            platform::close_file(file_number);
            if (platform::file_error() != platform::file_ok) state.failed = true;
        }
    }
    print_line(state.failed ? "FAILURE - Result is NOT saved !!!" : "OK !");
    print_empty_line();
}

void run_stages(RunState& state)
{
    start_up(state);
    if (state.failed) return;
    open_input(state);
    if (state.failed) return;
    hash_input(state);
    report_result(state);
    if (!state.output_name.empty()) write_result_file(state);
}

namespace {
RunState run_state;  // the run's one state, in static storage: it holds 256 KiB
}

void run_driver()
{
    run_stages(run_state);
    platform::end_program(0);
}

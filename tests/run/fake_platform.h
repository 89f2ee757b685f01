// A scripted platform for driver tests: console output captured as bytes,
// arguments and tick readings given by the test, files held in memory with
// switches for short reads, read errors, failed writes and closes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace fake {

struct File {
    std::string bytes;
    bool readable = true;  // false: exists, but every open for reading fails
};

struct Platform {
    std::string console;  // every byte the driver printed
    std::vector<std::string> arguments;  // argument 1 first
    bool size_hint = false;

    // Each read_ticks takes the next reading; the last one repeats.
    std::deque<platform::TickCount> ticks{0};
    int tick_reads = 0;

    std::map<std::string, File> files;  // exact names, as the driver passes them
    // Input stream behaviour.
    std::int64_t forced_tell = -2;  // -2: the real size (clamped to -1 above 2^31-1)
    std::uint64_t virtual_size = 0;  // when not 0: the input holds this many zero bytes
    std::vector<std::uint32_t> read_limits;  // per fread call, at most this many (0 = error)
    std::int64_t read_error_at = -1;  // fread returns 0 once this offset is reached
    bool read_claims_more = false;  // the first fread reports more than asked
    std::vector<std::uint32_t> read_requests;  // count asked of each fread
    int open_inputs = 0;  // streams opened and not yet closed

    // Result-file behaviour.
    bool fail_write = false;  // fwrite takes nothing
    bool fail_close = false;  // fclose reports failure for files being written
    bool fail_create = false;  // create_new_file fails (not because the name exists)
    std::string appears_on_create;  // this name appears just before its create
    std::vector<std::string> removed;  // names given to remove_file, in order
};

// The one fake of this process; reset() gives a fresh one.
Platform& state();
void reset();

}  // namespace fake

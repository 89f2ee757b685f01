// RunState: everything one run knows, from start-up to the end of the process.
// One instance, touched only by the driver's stages.
#pragma once

#include <cstdint>

#include "md5/md5.h"
#include "platform/services.h"
#include "text/text.h"

constexpr std::uint32_t read_buffer_size = 262144;
// The largest size a run accepts, as an override or measured: 128 GiB.
constexpr std::uint64_t size_limit = std::uint64_t{1} << 37;

struct RunState {
    Text input_name;
    Text output_name;  // empty: no result file
    Text arg_text;
    std::uint8_t arg_index = 0;
    std::uint8_t first_code = 0;
    std::uint64_t size_override = 0;  // 0: no override
    std::uint64_t expected_size = 0;
    std::uint64_t bytes_hashed = 0;
    std::uint32_t chunk_length = 0;
    std::uint32_t read_count = 0;
    std::uint8_t progress_step = 0;
    bool report_due = false;
    platform::TickCount start_ticks = 0;
    platform::TickCount now_ticks = 0;
    platform::TickCount elapsed_ticks = 0;
    std::uint32_t elapsed_seconds = 0;
    bool failed = false;
    // Aligned: a read into a buffer a few bytes into a page copies several
    // times slower on some machines.
    alignas(64) std::uint8_t read_buffer[read_buffer_size] = {};
    Md5Digest digest = {};
    Md5Context md5_context = {};
    Text digest_text;
    Text result_text;
    Text line_end;
    platform::Stream* input_file = nullptr;
};

// Throughput of md5_update on the chunk sizes the hashing pass and its edges
// use: one block, the first 8 KiB read, the full 256 KiB read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "md5/md5.h"

namespace {

void md5_update_chunks(benchmark::State& state)
{
    const auto length = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> chunk(length);
    for (std::uint32_t i = 0; i < length; ++i) chunk[i] = static_cast<std::uint8_t>(i * 131 + 7);

    Md5Context context;
    md5_init(context);
    for (auto _ : state) {
        md5_update(context, chunk.data(), length);
        benchmark::DoNotOptimize(context);
    }
    benchmark::ClobberMemory();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * length);
}

}  // namespace

BENCHMARK(md5_update_chunks)->Arg(64)->Arg(8 << 10)->Arg(256 << 10);

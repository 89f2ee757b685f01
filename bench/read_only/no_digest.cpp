// The digest switched off, for the bench's read-only builds: these take the
// engine's place at link time, so the program reads and counts every chunk as
// usual and the bench sees what the read path alone costs.
#include "md5/md5.h"

void md5_init(Md5Context& context)
{
    context = Md5Context{};
}

// Counts the bits as the engine does and touches no byte of the chunk.
void md5_update(Md5Context& context, const std::uint8_t*, std::uint32_t length)
{
    const std::uint32_t bits = length << 3;
    context.count[0] += bits;
    if (context.count[0] < bits) context.count[1] += 1;
    context.count[1] += length >> 29;
}

void md5_final(Md5Digest& digest, Md5Context& context)
{
    digest = Md5Digest{};
    context = Md5Context{};
}

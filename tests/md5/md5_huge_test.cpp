// One md5_update call of 2^32 - 1 bytes, the most a call can carry, starting
// inside a block: the whole-block loop must stop at the end of the input even
// where its position comes within 64 of 2^32. The input is zero pages
// followed by an unreadable page, so any read beyond it faults. Takes seconds.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "md5_test_support.h"

namespace {

TEST(Md5HugeUpdate, LongestCallEndsAtItsLastByte)
{
    const std::size_t length = 0xFFFFFFFFu;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t mapped = (std::size_t{1} << 32) + page;
    void* base = mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) GTEST_SKIP() << "no room for 4 GiB of address space";
    auto* bytes = static_cast<const std::uint8_t*>(base);
    ASSERT_EQ(mprotect(const_cast<std::uint8_t*>(bytes) + (std::size_t{1} << 32), page, PROT_NONE), 0);
    const std::uint8_t* const input = bytes + 1;  // its last byte is the last readable one

    const std::uint8_t first[1] = {'x'};
    Md5Context context;
    md5_init(context);
    md5_update(context, first, 1);
    md5_update(context, input, static_cast<std::uint32_t>(length));
    // 2^32 bytes are 2^35 bits: the carry and the length's top bits both count.
    EXPECT_EQ(context.count[0], 0u);
    EXPECT_EQ(context.count[1], 8u);
    // "x" and 2^32 - 1 zero bytes, as md5sum gives it.
    EXPECT_EQ(plain_hex(finish(context)), "e0d40a529794978cdc852e271d3ab0b8");

    munmap(base, mapped);
}

}  // namespace

// The DPMI services of the run time (runtime/dos/dpmi.cpp) against a fake
// host: sizes and addresses split into 16-bit halves and put together again,
// for blocks and segments anywhere in the 4 GiB a host may place them.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "runtime/dos/dpmi.h"

namespace {

struct BlockRow {
    const char* what;
    std::uint32_t size;
    std::uint32_t linear;  // where the host puts the block
    std::uint32_t handle;
};

TEST(DpmiTest, LinearBlocksAnywhereInTheAddressSpace)
{
    const BlockRow rows[] = {
        {"at 4 MiB", 0x00010000, 0x00400000, 0x00010002},
        {"just below 256 MiB", 0x00020000, 0x0FFF0000, 0x00000001},
        {"at 256 MiB", 0x00130000, 0x10000000, 0x12345678},
        {"at 2 GiB, an odd size", 0x01234567, 0x80001000, 0xFFFF0001},
        {"the last 64 KiB", 0x00010000, 0xFFFF0000, 0xFFFFFFFF},
    };
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.what);
        fake_host::Host& host = fake_host::reset();
        host.block_linear = row.linear;
        host.block_handle = row.handle;
        std::uint32_t linear = 0;
        std::uint32_t handle = 0;
        ASSERT_TRUE(runtime::dpmi_allocate_memory(row.size, linear, handle));
        EXPECT_EQ(host.last.eax, 0x0501u);
        EXPECT_EQ(host.last.ebx, row.size >> 16);
        EXPECT_EQ(host.last.ecx, row.size & 0xFFFF);
        EXPECT_EQ(linear, row.linear);
        EXPECT_EQ(handle, row.handle);
    }
}

TEST(DpmiTest, SegmentBasesAnywhereInTheAddressSpace)
{
    for (std::uint32_t base : {0x00012340u, 0x0FFFFFF0u, 0x10000000u, 0xFEDC0010u}) {
        SCOPED_TRACE(base);
        fake_host::Host& host = fake_host::reset();
        host.segment_base = base;
        std::uint32_t got = 0;
        ASSERT_TRUE(runtime::dpmi_segment_base(0x00A7, got));
        EXPECT_EQ(host.last.eax, 0x0006u);
        EXPECT_EQ(host.last.ebx, 0x00A7u);
        EXPECT_EQ(got, base);
    }
}

TEST(DpmiTest, DosBlocksResizedBySelector)
{
    fake_host::Host& host = fake_host::reset();
    ASSERT_TRUE(runtime::dpmi_resize_dos_memory(0x00B7, 0x0F01));
    EXPECT_EQ(host.last.eax, 0x0102u);
    EXPECT_EQ(host.last.ebx, 0x0F01u);  // the paragraphs
    EXPECT_EQ(host.last.edx, 0x00B7u);  // the selector
}

}  // namespace

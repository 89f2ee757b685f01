// The stand-in PC's conventional memory: one page-aligned block of the
// program's zero-initialised data, so a fresh machine costs no page until the
// program or a DOS call touches it. A mapping of its own, as it was, cost a
// 1,000-byte run about 5%: the mmap and munmap, and page tables of its own.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "standin/dos/pc.h"

namespace standin {
namespace {

// In .lbss, which the linker puts after all other zero-initialised data, so
// that the block moves no other variable onto a page of its own. GCC takes the
// name as a zero-initialised section; clang needs its pragma to.
#if defined(__clang__)
#pragma clang section bss = ".lbss"
alignas(4096) std::uint8_t block[conventional_memory_size];
#pragma clang section bss = ""
#else
alignas(4096) __attribute__((section(".lbss"))) std::uint8_t block[conventional_memory_size];
#endif
bool block_taken = false;  // one machine per process holds it

}  // namespace

ConventionalMemory::~ConventionalMemory()
{
    if (bytes_ != nullptr) block_taken = false;
}

void ConventionalMemory::clear()
{
    if (bytes_ == nullptr) {
        if (block_taken) {
            std::fputs("standin: a second conventional memory\n", stderr);
            std::abort();
        }
        block_taken = true;
        bytes_ = block;  // zero until written
        return;
    }
    // Private anonymous pages read as zero again once dropped.
    if (madvise(bytes_, conventional_memory_size, MADV_DONTNEED) != 0) std::memset(bytes_, 0, conventional_memory_size);
}

std::uint8_t& ConventionalMemory::at(std::size_t linear)
{
    if (linear >= size()) throw std::out_of_range("standin: past conventional memory");
    return bytes_[linear];
}

}  // namespace standin

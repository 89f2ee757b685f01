// The stand-in PC's conventional memory: one anonymous mapping, so a fresh
// machine costs no page until the program or a DOS call touches it.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "standin/dos/pc.h"

namespace standin {

ConventionalMemory::~ConventionalMemory()
{
    if (bytes_ != nullptr) munmap(bytes_, conventional_memory_size);
}

void ConventionalMemory::clear()
{
    if (bytes_ != nullptr) {
        // Private anonymous pages read as zero again once dropped.
        if (madvise(bytes_, conventional_memory_size, MADV_DONTNEED) == 0) return;
        munmap(bytes_, conventional_memory_size);
        bytes_ = nullptr;
    }
    void* mapping = mmap(nullptr, conventional_memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("standin: conventional memory");
        std::abort();
    }
    bytes_ = static_cast<std::uint8_t*>(mapping);
}

std::uint8_t& ConventionalMemory::at(std::size_t linear)
{
    if (linear >= size()) throw std::out_of_range("standin: past conventional memory");
    return bytes_[linear];
}

}  // namespace standin

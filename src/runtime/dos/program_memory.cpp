// The DOS side's memory (platform/dos/machine.h) over the run time's heap,
// and what a free of no block in use leads to. Portable, so that the native
// tests run it against a heap of their own.
#include "platform/dos/machine.h"
#include "platform/return_codes.h"
#include "runtime/dos/heap.h"
#include "runtime/dos/runtime.h"

namespace dos {

void* allocate_memory(std::uint32_t size)
{
    return runtime::heap_allocate(runtime::program_heap, size);
}

void free_memory(void* block)
{
    if (!runtime::heap_free(runtime::program_heap, block)) {
        runtime::write_error(platform::memory_damaged_line);
        terminate(platform::return_code_failed);
    }
}

}  // namespace dos

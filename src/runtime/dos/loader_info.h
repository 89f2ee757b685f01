// The block of facts that our real-mode loader (src/loader/dos/loader.asm)
// hands to the program: its settings, kept in the image, and what it has
// filled in by the time it jumps to the entry point (at offset 0 of FS).
#pragma once

#include <cstdint>

namespace runtime {

#pragma pack(push, 1)
struct LoaderInfo {
    char magic[16];                 // "dosdigest loader"
    std::uint32_t size;             // bytes of this block as the loader knows it
    std::uint32_t minimum_stack;    // stack below the top of the block
    std::uint32_t memory_handle;    // DPMI handle of the block the image sits in
    std::uint32_t initial_size;     // bytes of that block: image, .bss, stack
    std::uint16_t transfer_size;    // bytes of the transfer buffer kept in DOS memory
    std::uint16_t transfer_selector;
    std::uint16_t transfer_segment; // real-mode segment of the transfer buffer
    std::uint16_t psp_selector;
    std::uint16_t loader_code_selector;
    std::uint16_t environment_size; // bytes of the environment up to the program's path
    char base_name[8];              // the program's file name without extension
    char program_name[16];          // the program's file name
    char host_file_name[16];        // the DPMI host program the loader starts
};
#pragma pack(pop)
static_assert(sizeof(LoaderInfo) == 0x54, "the loader's information block");

// Filled by the entry point before anything else runs.
extern "C" LoaderInfo runtime_loader_info;

}  // namespace runtime

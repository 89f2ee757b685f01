// The block of facts that our real-mode loader (src/loader/dos/loader.asm)
// hands to the program: its settings, kept in the image, and what it has
// filled in by the time it jumps to the entry point (at offset 0 of FS).
// The struct LoaderInfo comes from the block's one table, tools/dos/loader_info.py.
#pragma once

#include "runtime/dos/loader_info_fields.h"

namespace runtime {

// Filled by the entry point before anything else runs.
extern "C" LoaderInfo runtime_loader_info;

}  // namespace runtime

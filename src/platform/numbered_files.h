// What the numbered-file table offers beyond the services (numbered_files.cpp).
#pragma once

namespace platform {

// Closes every open file number, writing out its buffered bytes, at the end
// of the process.
void close_every_file_number();

}  // namespace platform

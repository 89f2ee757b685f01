// The digest as the program shows and stores it: eight groups of four
// upper-case hexadecimal digits joined by apostrophes, 39 characters.
#pragma once

#include "md5/md5.h"
#include "text/text.h"

Text digest_to_hex(const Md5Digest& digest);

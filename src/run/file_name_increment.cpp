// The next result-file name: counts up the characters before the first ".",
// 0-9 and A-Z like an odometer, never touching the first one or the extension.
#include "run/file_name_increment.h"

#include <cstddef>

Text candidate_name;

namespace {

// At most this many characters before the first "." (or in a name without one).
constexpr std::size_t longest_stem = 253;

}  // namespace

void increment_file_name()
{
    // stem = the number of characters before the first ".", the whole name without one.
    std::size_t stem = 0;
    while (stem < candidate_name.length() && candidate_name.byte(stem) != '.') ++stem;

    if (stem >= 2 && stem <= longest_stem) {
        // From the last character of the stem down to the second; index 0 stays.
        for (std::size_t i = stem - 1; i >= 1; --i) {
            const unsigned char c = candidate_name.byte(i);
            if ((c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y')) {
                candidate_name.set_byte(i, static_cast<unsigned char>(c + 1));
                return;
            }
            // "9" and "Z" wrap and carry; any other character is passed over as if it carried.
            if (c == '9') candidate_name.set_byte(i, '0');
            if (c == 'Z') candidate_name.set_byte(i, 'A');
        }
    }
    candidate_name.clear();
}

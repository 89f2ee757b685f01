// Fuzz target: increment_file_name keeps the length or empties the name, never
// touches the first character or anything from the first "." on, and changes the
// stem like an odometer: one character one step up, everything right of it wrapped
// from 9 to 0 or Z to A or passed over, everything left of it unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "run/file_name_increment.h"

namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

bool steps_up(std::uint8_t c)
{
    return (c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y');
}

bool wraps(std::uint8_t before, std::uint8_t after)
{
    return (before == '9' && after == '0') || (before == 'Z' && after == 'A');
}

bool passed_over(std::uint8_t c)
{
    return !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Names of a few hundred bytes reach the stem limit; longer ones add nothing.
    if (size > 600) return 0;
    const char* name = reinterpret_cast<const char*>(data);
    const void* dot = std::memchr(name, '.', size);
    const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(static_cast<const char*>(dot) - name) : size;

    candidate_name = Text(name, size);
    increment_file_name();
    const Text& after = candidate_name;

    bool can_step = false;
    for (std::size_t i = 1; i < stem; ++i) can_step = can_step || steps_up(data[i]);
    const bool possible = stem >= 2 && stem <= 253 && can_step;

    if (!possible) {
        require(after.empty());
        return 0;
    }
    require(after.length() == size);
    require(after.byte(0) == data[0]);
    require(std::memcmp(after.data() + stem, name + stem, size - stem) == 0);

    // The rightmost stem character that changed by one step up.
    std::size_t j = stem;
    while (j-- > 1) {
        if (after.byte(j) != data[j]) {
            if (steps_up(data[j]) && after.byte(j) == data[j] + 1) break;
            require(wraps(data[j], after.byte(j)));
        } else {
            require(passed_over(data[j]));
        }
    }
    require(j >= 1 && j < stem);
    for (std::size_t i = 1; i < j; ++i) require(after.byte(i) == data[i]);
    return 0;
}

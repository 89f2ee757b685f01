// Unsigned 64-bit division for a 32-bit target that has only a 64-by-32-bit
// divide instruction: the compiler's 64-bit division helpers are built on it.
// Portable, so that it is tested natively against the compiler's own division.
#pragma once

#include <cstdint>

namespace runtime {

// Quotient of dividend / divisor; remainder receives dividend % divisor.
// A zero divisor gives all ones and the dividend as remainder (no trap).
std::uint64_t divide_u64(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t& remainder);

}  // namespace runtime

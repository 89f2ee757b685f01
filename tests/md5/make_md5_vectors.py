#!/usr/bin/env python3
"""Writes the engine's oracle vectors: messages named by kind, length and seed,
with their MD5 digests from Python's hashlib. md5_test_support.h rebuilds the
same bytes: "random" from a 32-bit xorshift, "pattern" as i % 251."""
import hashlib
import sys


def xorshift_bytes(seed, length):
    x = seed
    out = bytearray(length)
    for i in range(length):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x >> 24
    return bytes(out)


def pattern_bytes(length):
    period = bytes(range(251))
    return (period * (length // 251 + 1))[:length]


def seed_for(length):
    return (length * 2654435761 + 12345) & 0xFFFFFFFF or 1


def main():
    edges = [n + d for n in (1024, 4096, 8192, 65536) for d in (-1, 0, 1)]
    random_lengths = list(range(0, 257)) + edges + [300, 1000, 3001, 20000, 99991]
    # Long enough for many whole blocks per call, and across a 256 KiB read.
    pattern_lengths = [0, 1, 55, 56, 63, 64, 65, 251, 502, 1023, 1025,
                       262143, 262144, 262145, 1048576 + 7, 3 * 262144 + 100]
    lines = []
    for length in random_lengths:
        seed = seed_for(length)
        digest = hashlib.md5(xorshift_bytes(seed, length)).hexdigest()
        lines.append(f"random {length} {seed} {digest}\n")
    for length in pattern_lengths:
        digest = hashlib.md5(pattern_bytes(length)).hexdigest()
        lines.append(f"pattern {length} 0 {digest}\n")
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()

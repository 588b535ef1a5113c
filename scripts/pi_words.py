#!/usr/bin/env python3
"""Prints the first 18 32-bit words of the hexadecimal fraction of pi: the
initial P-array of the key-file cipher's key schedule (formats/LbCipher.cpp).

pi is computed exactly with integer arithmetic by Machin's formula
pi = 16 atan(1/5) - 4 atan(1/239), with guard bits, so the table in the
source can be regenerated and checked: scripts/pi_words.py
"""

WORDS = 18
BITS = 32 * WORDS + 64  # fraction bits wanted plus guard bits


def atan_inv(x: int, scale: int) -> int:
    """atan(1/x) * 2**scale, truncated, by its Taylor series."""
    one = 1 << scale
    total = 0
    term = one // x
    n = 1
    sign = 1
    while term:
        total += sign * (term // n)
        term //= x * x
        n += 2
        sign = -sign
    return total


def main() -> None:
    pi = 16 * atan_inv(5, BITS) - 4 * atan_inv(239, BITS)
    fraction = pi - (3 << BITS)
    words = []
    for i in range(WORDS):
        shift = BITS - 32 * (i + 1)
        words.append((fraction >> shift) & 0xFFFFFFFF)
    for i in range(0, WORDS, 6):
        print("    " + ", ".join(f"0x{w:08X}" for w in words[i:i + 6]) + ",")


if __name__ == "__main__":
    main()

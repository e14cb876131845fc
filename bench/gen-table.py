#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Writes a synthetic phrase table in the project's format, for benchmarks
when the real word list beside the checkout is missing: KEY OUTPUT, CR LF,
keys of romanized syllables with tone digits joined by "-", outputs of Big5
characters, one per syllable. Deterministic for a given line count."""
import random
import sys

ONSETS = ["", "p", "ph", "b", "m", "t", "th", "n", "l", "k", "kh", "g", "ng", "h",
          "ch", "chh", "j", "s"]
RIMES = ["a", "i", "u", "e", "o", "oo", "ai", "au", "ia", "iu", "io", "ua", "ui",
         "ue", "an", "in", "un", "ang", "ing", "ong", "iong", "ian", "uan", "am",
         "im", "iam", "ap", "at", "ak", "ip", "it", "ik", "ok", "ah", "eh", "oh"]


def main():
    lines = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    out = sys.stdout.buffer
    rng = random.Random(20261222)
    for _ in range(lines):
        syllables = rng.choice([1, 2, 2, 2, 3, 3, 4])
        parts, han = [], b""
        for _ in range(syllables):
            parts.append(rng.choice(ONSETS) + rng.choice(RIMES) + str(rng.randint(1, 8)))
            han += bytes([rng.randint(0xA4, 0xC6), rng.choice([rng.randint(0x40, 0x7E), rng.randint(0xA1, 0xFE)])])
        key = "-".join(parts)[:32]
        out.write(key.encode() + b" " + han + b"\r\n")


if __name__ == "__main__":
    main()

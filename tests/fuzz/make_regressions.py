#!/usr/bin/env python3
"""Makes the fuzz regressions that are derived from a seed rather than found.

codeword-of-31-bits: the quality-10 seed with the first codeword of its
first small codebook (8 entries or fewer, which stb_vorbis searches one by
one) made 31 bits long, the longest that stb_vorbis takes; the page's
checksum is made good. Decoding it formed a 31-bit mask past int's range.

Usage: make_regressions.py (writes into regressions/ beside this script)
"""
import math
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SMALL_CODEBOOK_ENTRIES = 8
LONGEST_CODEWORD = 31


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def pages(data):
    """Each page as (start, end, where its body starts, its lacing values)."""
    at = 0
    while at + 27 <= len(data):
        count = data[at + 26]
        lacing = data[at + 27:at + 27 + count]
        body = at + 27 + count
        yield at, body + sum(lacing), body, lacing
        at = body + sum(lacing)


def packet_byte_offsets(data):
    """For each packet, the file offset of each of its bytes."""
    packets, current = [], []
    for _, _, body, lacing in pages(data):
        for length in lacing:
            current += range(body, body + length)
            body += length
            if length < 255:
                packets.append(current)
                current = []
    return packets


class BitReader:
    """Vorbis's bit order: least significant bit of each byte first."""

    def __init__(self, data):
        self.data, self.position = data, 0

    def read(self, count):
        value = 0
        for i in range(count):
            bit = self.data[self.position >> 3] >> (self.position & 7) & 1
            value |= bit << i
            self.position += 1
        return value


def lookup1_values(entries, dimensions):
    values = int(math.floor(entries ** (1.0 / dimensions)))
    while (values + 1) ** dimensions <= entries:
        values += 1
    while values ** dimensions > entries:
        values -= 1
    return values


def first_small_codebook_length_bit(setup):
    """The bit position of the first codeword length of the first codebook
    of few entries whose lengths are stored one by one."""
    bits = BitReader(setup)
    bits.position = 7 * 8  # packet type and "vorbis"
    for _ in range(bits.read(8) + 1):
        if bits.read(24) != 0x564342:
            raise ValueError("lost the codebook sync pattern")
        dimensions, entries, ordered = bits.read(16), bits.read(24), bits.read(1)
        if ordered:
            length, entry = bits.read(5) + 1, 0
            while entry < entries:
                entry += bits.read((entries - entry).bit_length())
                length += 1
        else:
            sparse = bits.read(1)
            lengths_at = bits.position
            for _ in range(entries):
                if not sparse or bits.read(1):
                    bits.read(5)
            if entries <= SMALL_CODEBOOK_ENTRIES and not sparse:
                return lengths_at
        lookup_type = bits.read(4)
        if lookup_type:
            bits.read(32 + 32)  # minimum and delta
            value_bits = bits.read(4) + 1
            bits.read(1)  # sequence flag
            values = lookup1_values(entries, dimensions) if lookup_type == 1 else entries * dimensions
            bits.read(values * value_bits)
    raise ValueError("no small codebook")


def with_codeword_length(data, length):
    data = bytearray(data)
    setup_offsets = packet_byte_offsets(data)[2]
    setup = bytes(data[offset] for offset in setup_offsets)
    at = first_small_codebook_length_bit(setup)
    for i in range(5):
        offset, bit = setup_offsets[(at + i) >> 3], (at + i) & 7
        data[offset] = data[offset] & ~(1 << bit) | ((length - 1) >> i & 1) << bit
    for start, end, _, _ in pages(data):
        data[start + 22:start + 26] = bytes(4)
        data[start + 22:start + 26] = ogg_crc(data[start:end]).to_bytes(4, "little")
    return bytes(data)


def main():
    seed = (HERE / "seeds" / "quality-10-44k.ogg").read_bytes()
    (HERE / "regressions" / "codeword-of-31-bits").write_bytes(with_codeword_length(seed, LONGEST_CODEWORD))


if __name__ == "__main__":
    main()

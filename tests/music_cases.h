// Bad music files made from good ones: the cases that the sound must
// survive, as bytes, and the Ogg page handling that makes them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// One Ogg page, split into its fields.
struct OggPage {
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> segments;
    Bytes body;
};

std::vector<OggPage> SplitPages(const Bytes& file);
// Joins pages, each with its checksum computed afresh.
Bytes JoinPages(const std::vector<OggPage>& pages);

Bytes ReadFileBytes(const std::string& fileName);
void WriteFileBytes(const std::string& fileName, const Bytes& bytes);

struct MusicCase {
    const char* name;
    const char* what;
    // Makes the case from a good file: `music`, a short tune, or
    // `silence`, a short silent file that the long cases repeat.
    Bytes (*make)(const Bytes& music, const Bytes& silence);
};

// Names the case in test output.
void PrintTo(const MusicCase& c, std::ostream* out);

// Every case made of bytes; a missing file, a folder and an unreadable
// file are made by their tests.
const std::vector<MusicCase>& MusicCases();
const MusicCase& FindMusicCase(const std::string& name);

// The music file, which is outside input: a check of its Ogg pages and its
// decoding, whole, into memory. Every failure is a plain false.
// Depends on: stb_vorbis through audio_library; lifecycle (checkpoints).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace platform {

// The longest sound held in memory: 256 MiB of 16-bit samples, about 25
// minutes of 44.1 kHz stereo. A longer file is refused, and so is a file
// of more bytes than that.
constexpr std::size_t kMaxSamples = std::size_t{128} << 20;
constexpr std::size_t kMaxFileBytes = kMaxSamples * sizeof(std::int16_t);

struct DecodedMusic {
    std::vector<std::int16_t> samples;  // interleaved
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
};

// True when `in` holds whole Ogg pages from its start to its end, each
// matching its checksum, the last one ending the stream: a file cut short
// or damaged anywhere fails.
bool OggPagesIntact(std::istream& in);

// Decodes an Ogg Vorbis file at 16 bits, at its own rate and channel count;
// false when it cannot be opened or decoded, holds no sound or is longer
// than `maxSamples`.
bool DecodeVorbisFile(const std::string& fileName, DecodedMusic& music, std::size_t maxSamples = kMaxSamples);

// The two above: only a file with intact pages is decoded.
bool LoadMusicFile(const std::string& fileName, DecodedMusic& music);

}  // namespace platform

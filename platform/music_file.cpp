#include "platform/music_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>

#include "platform/audio_library.h"
#include "platform/lifecycle.h"

namespace platform {
namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kEndOfStreamFlag = 0x04;
constexpr int kPagesBetweenCheckpoints = 64;
constexpr ma_uint64 kDecodeChunkFrames = 16384;

// The Ogg checksum: CRC-32 with polynomial 0x04C11DB7, most significant bit
// first, no reflection and no final inversion.
std::uint32_t UpdateOggCrc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            entries[i] = r;
        }
        return entries;
    }();
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

bool ReadExactly(std::istream& in, unsigned char* data, std::size_t size) {
    in.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

enum class PageResult { Intact, EndOfInput, Broken };

// Reads one page; `endsStream` tells whether it carries the end-of-stream
// flag, `bytes` its size.
PageResult ReadPage(std::istream& in, bool& endsStream, std::size_t& bytes) {
    std::array<unsigned char, kPageHeaderBytes + 255> header;
    in.read(reinterpret_cast<char*>(header.data()), kPageHeaderBytes);
    if (in.gcount() == 0) return PageResult::EndOfInput;
    if (static_cast<std::size_t>(in.gcount()) != kPageHeaderBytes) return PageResult::Broken;
    if (!std::equal(header.begin(), header.begin() + 4, "OggS") || header[4] != 0) return PageResult::Broken;
    const std::size_t segments = header[26];
    if (!ReadExactly(in, header.data() + kPageHeaderBytes, segments)) return PageResult::Broken;
    std::size_t bodyBytes = 0;
    for (std::size_t i = 0; i < segments; ++i) bodyBytes += header[kPageHeaderBytes + i];
    std::array<unsigned char, 255 * 255> body;
    if (!ReadExactly(in, body.data(), bodyBytes)) return PageResult::Broken;

    const std::uint32_t stored = header[22] | header[23] << 8 | header[24] << 16 | std::uint32_t{header[25]} << 24;
    std::fill(header.begin() + 22, header.begin() + 26, 0);
    const std::uint32_t crc = UpdateOggCrc(UpdateOggCrc(0, header.data(), kPageHeaderBytes + segments), body.data(),
                                           bodyBytes);
    if (crc != stored) return PageResult::Broken;
    endsStream = (header[5] & kEndOfStreamFlag) != 0;
    bytes = kPageHeaderBytes + segments + bodyBytes;
    return PageResult::Intact;
}

struct DecoderCloser {
    ma_decoder& decoder;
    ~DecoderCloser() { ma_decoder_uninit(&decoder); }
};

// A decoded sample at 16 bits, as miniaudio would make it: clipped, scaled
// by 32767 and truncated. Damaged audio data can decode to NaN, which has
// no 16-bit value: it becomes silence.
std::int16_t ToSample(float x) {
    if (std::isnan(x)) return 0;
    return static_cast<std::int16_t>(std::min(1.0f, std::max(-1.0f, x)) * 32767.0f);
}

// Grows `samples` by `count` from `from`, never past `maxSamples`, nor its
// capacity past it.
bool AppendBounded(std::vector<std::int16_t>& samples, const std::int16_t* from, std::size_t count,
                   std::size_t maxSamples) {
    if (count > maxSamples - samples.size()) return false;
    if (samples.size() + count > samples.capacity()) {
        samples.reserve(std::min(maxSamples, std::max(samples.size() + count, 2 * samples.capacity())));
    }
    samples.insert(samples.end(), from, from + count);
    return true;
}

}  // namespace

bool OggPagesIntact(std::istream& in) {
    bool endsStream = false;
    std::size_t totalBytes = 0;
    for (int pages = 1;; ++pages) {
        bool pageEndsStream = false;
        std::size_t pageBytes = 0;
        switch (ReadPage(in, pageEndsStream, pageBytes)) {
            case PageResult::EndOfInput: return endsStream;
            case PageResult::Broken: return false;
            case PageResult::Intact: break;
        }
        endsStream = pageEndsStream;
        totalBytes += pageBytes;
        if (totalBytes > kMaxFileBytes) return false;
        if (pages % kPagesBetweenCheckpoints == 0) Checkpoint();
    }
}

// Only stb_vorbis's own file reader: without a named format, miniaudio
// retries a file that it failed on through its push decoder, which parses
// a growing start of the file again for every 4 KiB it reads. Reading in
// chunks, with a checkpoint between them, keeps an end request from being
// held up by a long file. The decoder gives floats, which are made 16-bit
// here rather than by miniaudio, whose conversion leaves NaN undefined.
bool DecodeVorbisFile(const std::string& fileName, DecodedMusic& music, std::size_t maxSamples) {
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    config.encodingFormat = ma_encoding_format_vorbis;
    ma_decoder decoder;
    if (ma_decoder_init_file(fileName.c_str(), &config, &decoder) != MA_SUCCESS) return false;
    const DecoderCloser closer{decoder};
    music.channels = decoder.outputChannels;
    music.sampleRate = decoder.outputSampleRate;
    if (music.channels == 0) return false;
    ma_uint64 declaredFrames = 0;
    if (ma_decoder_get_length_in_pcm_frames(&decoder, &declaredFrames) == MA_SUCCESS) {
        if (declaredFrames > maxSamples / music.channels) return false;
        music.samples.reserve(declaredFrames * music.channels);
    }
    std::vector<float> decoded(kDecodeChunkFrames * music.channels);
    std::vector<std::int16_t> chunk(decoded.size());
    for (;;) {
        ma_uint64 read = 0;
        const ma_result result = ma_decoder_read_pcm_frames(&decoder, decoded.data(), kDecodeChunkFrames, &read);
        if (result != MA_SUCCESS && result != MA_AT_END) return false;
        const std::size_t count = read * music.channels;
        std::transform(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(count), chunk.begin(), ToSample);
        if (!AppendBounded(music.samples, chunk.data(), count, maxSamples)) return false;
        if (result == MA_AT_END) return !music.samples.empty();
        Checkpoint();
    }
}

bool LoadMusicFile(const std::string& fileName, DecodedMusic& music) {
    std::ifstream file(fileName, std::ios::binary);
    return file && OggPagesIntact(file) && DecodeVorbisFile(fileName, music);
}

}  // namespace platform

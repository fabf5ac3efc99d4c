// libFuzzer target: file bytes to a decoded sound, through the program's
// own code. The page check and the decoder are both driven with every
// input; decoding alone lets the fuzzer reach stb_vorbis past checksums
// that its changes break.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/music_file.h"

namespace {

// A second or so of sound: a small input can describe the whole of the
// program's bound, and decoding that takes a sanitized build minutes.
constexpr std::size_t kFuzzMaxSamples = std::size_t{1} << 16;

std::string InputFileName() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/kydemo-fuzz-" + std::to_string(getpid()) + ".ogg";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string fileName = InputFileName();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    platform::OggPagesIntact(in);

    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    platform::DecodedMusic music;
    platform::DecodeVorbisFile(fileName, music, kFuzzMaxSamples);
    std::remove(fileName.c_str());
    return 0;
}

// Writes every bad music case as NAME.ogg into a folder, for the runs of
// the real program and of the bare decoder.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "music_cases.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER MUSIC.ogg SILENCE.ogg\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        const Bytes music = ReadFileBytes(argv[2]);
        const Bytes silence = ReadFileBytes(argv[3]);
        for (const MusicCase& c : MusicCases()) {
            WriteFileBytes(std::string(argv[1]) + "/" + c.name + ".ogg", c.make(music, silence));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}

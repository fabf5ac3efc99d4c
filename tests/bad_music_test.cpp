#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "music_cases.h"
#include "platform/platform.h"
#include "sound_engine.h"

namespace {

namespace fs = std::filesystem;

// The file of a case, under the name the program opens, in a folder of
// its own; removed afterwards.
class CaseFolder {
public:
    explicit CaseFolder(const std::string& name)
        : folder_(fs::path(testing::TempDir()) / ("kydemo-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~CaseFolder() {
        std::error_code ignored;
        fs::permissions(music(), fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    std::string music() const { return (folder_ / "kydemo.ogg").string(); }

private:
    fs::path folder_;
};

class BadMusicTest : public MiniaudioTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(BadMusicTest, GivesMinusOneWithinBoundedMemory) {
    const MusicCase& c = GetParam();
    const CaseFolder folder(c.name);
    WriteFileBytes(folder.music(),
                   c.make(ReadFileBytes(KYDEMO_TEST_CASE_MUSIC), ReadFileBytes(KYDEMO_TEST_CASE_SILENCE)));
    EXPECT_EQ(OpenSound(folder.music()), -1) << c.what;
#ifndef KYDEMO_SANITIZED
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // At most the bound's 256 MiB, half of it again while it grows, and the
    // rest of the process; a sanitizer's shadow memory would count too.
    EXPECT_LT(usage.ru_maxrss / 1024, 640) << "peak MiB";
#endif
}

std::string CaseTestName(const ::testing::TestParamInfo<MusicCase>& param) {
    std::string name = param.param.name;
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadMusicTest, ::testing::ValuesIn(MusicCases()), CaseTestName);

using MusicAccessTest = MiniaudioTest;

TEST_F(MusicAccessTest, TheFilesTheCasesAreMadeFromOpen) {
    EXPECT_GT(OpenSound(KYDEMO_TEST_CASE_MUSIC), 0);
    EXPECT_GT(OpenSound(KYDEMO_TEST_CASE_SILENCE), 0);
}

TEST_F(MusicAccessTest, AMissingFileGivesMinusOne) {
    const CaseFolder folder("missing");
    EXPECT_EQ(OpenSound(folder.music()), -1);
}

TEST_F(MusicAccessTest, AFolderGivesMinusOne) {
    const CaseFolder folder("folder");
    fs::create_directory(folder.music());
    EXPECT_EQ(OpenSound(folder.music()), -1);
}

// Root reads any file: a ctest entry runs this one as nobody, with a copy
// of the music that nobody can read.
TEST_F(MusicAccessTest, AnUnreadableFileGivesMinusOne) {
    if (geteuid() == 0) GTEST_SKIP() << "root can read the file; run as another user";
    const char* copy = std::getenv("KYDEMO_CASE_MUSIC");
    const CaseFolder folder("unreadable");
    fs::copy_file(copy ? copy : KYDEMO_TEST_CASE_MUSIC, folder.music());
    fs::permissions(folder.music(), fs::perms::none);
    EXPECT_EQ(OpenSound(folder.music()), -1);
}

}  // namespace

/*
 * Checks the sound calls in three settings: the Headless sink, which records each engine call as a
 * string; the real miniaudio engine through MiniaudioTest, which skips when no engine starts; and
 * a private PulseAudio server that is killed while music plays. The Headless tests show that an
 * empty name, handle -1 and handle 0 never reach the sink, and that a balance is clamped to the
 * range -1 to 1 before SetPan. PrivateSoundServer spawns pulseaudio in a fresh temporary folder,
 * points PULSE_SERVER at its socket and polls that socket for up to 10 s. The last test kills the
 * server, waits for OpenSound to give -1, and stops the engine on another thread so that a hang
 * fails the test instead of blocking it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "headless.h"
#include "platform/platform.h"
#include "sound_engine.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

TEST(SoundTest, WithoutAnEngineEveryCallIsHarmless) {
    Headless headless;
    // With the sink removed there is no engine, so OpenSound gives -1 and the other two calls must
    // simply return.
    platform::UseSoundSink(nullptr);
    EXPECT_EQ(OpenSound(KYDEMO_TEST_MUSIC), -1);
    SetSoundBalance(1, 0);
    PlaySound(1);
}

TEST(SoundTest, AnEmptyNameIsNotLookedUp) {
    Headless headless;
    // The empty name gets -1 before any sink call, which is why the call record stays empty.
    EXPECT_EQ(OpenSound(""), -1);
    EXPECT_TRUE(headless.sound.calls.empty());
}

TEST(SoundTest, InvalidHandlesAndTheBalanceClampNeverReachTheEngine) {
    Headless headless;
    SetSoundBalance(-1, 0);
    PlaySound(0);
    // Handle -1 and handle 0 leave no record, while balances 5 and -7.5 reach SetPan clamped to 1
    // and -1, written with six decimals.
    SetSoundBalance(2, 5);
    SetSoundBalance(2, -7.5);
    EXPECT_EQ(headless.sound.calls, (std::vector<std::string>{"SetPan 2 1.000000", "SetPan 2 -1.000000"}));
}

// Opening one file twice gives two distinct positive handles; playing twice and using handle 99,
// which was never opened, must both just return.
TEST_F(MiniaudioTest, DecodesTheMusicIntoAHandleAboveZero) {
    const int first = OpenSound(KYDEMO_TEST_MUSIC);
    const int second = OpenSound(KYDEMO_TEST_MUSIC);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    SetSoundBalance(first, 0);
    PlaySound(first);
    PlaySound(first);
    SetSoundBalance(99, 0);
    PlaySound(99);
}

// A missing file, a text file named .ogg and a directory each give -1.
TEST_F(MiniaudioTest, FilesThatCannotBeDecodedGiveMinusOne) {
    const std::string text = testing::TempDir() + "kydemo-not-music.ogg";
    std::ofstream(text) << "this is not Ogg Vorbis\n";
    EXPECT_EQ(OpenSound("no-such-file.ogg"), -1);
    EXPECT_EQ(OpenSound(text), -1);
    EXPECT_EQ(OpenSound(testing::TempDir()), -1);
    std::remove(text.c_str());
}

// PulseAudio with a null sink in a folder of its own; the process's
// PULSE_SERVER names it while it lives.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        // mkdtemp rewrites the XXXXXX in place through data(); if it fails, folder_ stays empty
        // and pid_ stays 0, so Answers() is false and the test skips.
        std::string folder = (std::filesystem::temp_directory_path() / "kydemo-pulse-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        folder_ = folder;
        // Both variables name the private folder, so the daemon's runtime files land under it,
        // where Socket() looks.
        const std::string runtime = "XDG_RUNTIME_DIR=" + folder_;
        const std::string home = "HOME=" + folder_;
        // --daemonize=no keeps pid_ on the server process itself so Kill can reach it;
        // exit-idle-time -1 keeps it alive when idle; the null sink gives an output device without
        // hardware; the unix protocol module opens the socket.
        const char* arguments[] = {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                                   "--load=module-null-sink sink_name=S", "--load=module-native-protocol-unix",
                                   nullptr};
        const char* environment[] = {runtime.c_str(), home.c_str(), "PATH=/usr/bin:/bin", nullptr};
        // Stdout is opened on /dev/null first and stderr is then duplicated from it, so both are
        // silenced; the two actions only work in this order.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, 1, 2);
        const int failed = posix_spawnp(&pid_, "pulseaudio", &quiet, nullptr, const_cast<char**>(arguments),
                                        const_cast<char**>(environment));
        posix_spawn_file_actions_destroy(&quiet);
        // posix_spawnp returns an error number, so any nonzero value means no child exists and
        // pid_ must stay 0 for Kill and Answers.
        if (failed) {
            pid_ = 0;
            return;
        }
        // Set before polling so that this process's sound engine connects to the private server;
        // the destructor unsets it.
        setenv("PULSE_SERVER", ("unix:" + Socket()).c_str(), 1);
        // Polls every 20 ms for up to 10 s; the constructor returns either way and the caller
        // checks Answers().
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (Answers()) return;
            std::this_thread::sleep_for(20ms);
        }
    }

    ~PrivateSoundServer() {
        unsetenv("PULSE_SERVER");
        Kill();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Makes a fresh connection each time and is true only when a server was spawned and the socket
    // accepted; the copy leaves room for the path's terminating zero.
    bool Answers() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, Socket().c_str(), sizeof address.sun_path - 1);
        const int connection = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool answered = connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(connection);
        return pid_ > 0 && answered;
    }

    // SIGKILL, then waitpid reaps the child; pid_ goes to 0 so the destructor's own Kill does
    // nothing.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    std::string Socket() const { return folder_ + "/pulse/native"; }

    std::string folder_;
    pid_t pid_ = 0;
};

// The server goes away while the music plays: the sink then opens nothing
// and its engine stops at once, where miniaudio alone would wait for the
// lost device for ever.
TEST(SoundServerTest, ALostServerLeavesASilentSinkThatStopsAtOnce) {
    PrivateSoundServer server;
    if (!server.Answers()) GTEST_SKIP() << "PulseAudio cannot start here";
    ASSERT_TRUE(platform::StartSoundEngine());
    const int music = OpenSound(KYDEMO_TEST_CASE_SILENCE);
    ASSERT_GT(music, 0);
    PlaySound(music);
    server.Kill();

    // Starting from the positive handle enters the loop; OpenSound is retried every 10 ms for up
    // to 10 s until the lost server makes it give -1.
    int opened = music;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         opened > 0 && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        opened = OpenSound(KYDEMO_TEST_CASE_SILENCE);
    }
    EXPECT_EQ(opened, -1) << "the sink still opens sounds on a lost device";
    // Calls on a handle of the lost device must still return.
    PlaySound(music);
    SetSoundBalance(music, 0.5);

    // StopSoundEngine runs on its own thread; if it has not finished after 10 s, the thread is
    // detached so the test can report the failure and end.
    std::promise<void> stopped;
    std::thread stopper([&stopped] {
        platform::StopSoundEngine();
        stopped.set_value();
    });
    if (stopped.get_future().wait_for(10s) == std::future_status::timeout) {
        ADD_FAILURE() << "the sound engine did not stop";
        stopper.detach();
        return;
    }
    stopper.join();
}

}  // namespace

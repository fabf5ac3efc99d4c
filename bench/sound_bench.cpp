// OpenSound's decoding of a music file beside oggdec decoding the same
// file, both in CPU seconds.
// Usage: sound_bench [benchmark flags] FILE.ogg
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <ctime>
#include <string>

#include "platform/platform.h"
#include "platform/sound.h"

// Each benchmark times only the decoding itself. BM_OpenSound starts the sound engine for each
// iteration, reads this thread's CPU clock around one OpenSound call, and stops the engine again.
// BM_Oggdec spawns oggdec for each iteration, with this process's environment, and takes the
// child's CPU time from wait4. main needs the file name before anything runs.
extern char** environ;

namespace {

std::string musicFile;

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec); }

// Only the calling thread's CPU time, so work done on other threads during OpenSound is not
// counted.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_OpenSound(benchmark::State& bench) {
    for (auto _ : bench) {
        if (!platform::StartSoundEngine()) {
            bench.SkipWithError("the sound engine does not start");
            break;
        }
        const double start = ThreadCpuSeconds();
        const int handle = OpenSound(musicFile);
        const double seconds = ThreadCpuSeconds() - start;
        // The engine is stopped before the handle is checked, so a failed open also leaves it
        // stopped.
        platform::StopSoundEngine();
        if (handle < 1) {
            bench.SkipWithError("the music does not open");
            break;
        }
        bench.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_OpenSound)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's own CPU time, from its start to its end.
void BM_Oggdec(benchmark::State& bench) {
    std::string program = "oggdec", quiet = "-Q", output = "-o", nowhere = "/dev/null";
    // oggdec -Q -o /dev/null FILE, built from writable string buffers because posix_spawnp takes
    // char* arguments.
    char* arguments[] = {program.data(), quiet.data(), output.data(), nowhere.data(), musicFile.data(), nullptr};
    for (auto _ : bench) {
        pid_t child = 0;
        int status = 0;
        rusage usage{};
        // A spawn failure, an abnormal end or a nonzero exit status all end the benchmark with an
        // error.
        if (posix_spawnp(&child, "oggdec", nullptr, nullptr, arguments, environ) != 0 ||
            wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            bench.SkipWithError("oggdec failed");
            break;
        }
        // User plus system time of the one child that wait4 reaped.
        bench.SetIterationTime(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    }
}
BENCHMARK(BM_Oggdec)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // After Initialize has taken the benchmark flags, exactly the file name must remain.
    if (argc != 2) {
        benchmark::ReportUnrecognizedArguments(argc, argv);
        return 2;
    }
    musicFile = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "platform/sound.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/audio_library.h"
#include "platform/lifecycle.h"
#include "platform/music_file.h"
#include "platform/platform.h"

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace platform {
namespace {

// One sound decoded whole into memory at 16 bits, at the file's own rate
// and channel count; the engine converts it as it plays.
class DecodedSound {
public:
    bool Load(ma_engine& engine, const std::string& fileName);
    ~DecodedSound();

    void SetPan(float pan) {
        ma_sound_set_spatialization_enabled(&sound_, MA_FALSE);
        ma_sound_set_pan_mode(&sound_, ma_pan_mode_pan);
        ma_sound_set_pan(&sound_, pan);
    }

    void Play() {
        ma_sound_stop(&sound_);
        ma_sound_seek_to_pcm_frame(&sound_, 0);
        ma_sound_start(&sound_);
    }

private:
    DecodedMusic music_;
    ma_audio_buffer buffer_{};
    ma_sound sound_{};
    bool bufferReady_ = false;
    bool soundReady_ = false;
};

bool DecodedSound::Load(ma_engine& engine, const std::string& fileName) {
    if (!LoadMusicFile(fileName, music_)) return false;
    ma_audio_buffer_config config = ma_audio_buffer_config_init(
        ma_format_s16, music_.channels, music_.samples.size() / music_.channels, music_.samples.data(), nullptr);
    config.sampleRate = music_.sampleRate;
    bufferReady_ = ma_audio_buffer_init(&config, &buffer_) == MA_SUCCESS;
    if (!bufferReady_) return false;
    soundReady_ = ma_sound_init_from_data_source(&engine, &buffer_, MA_SOUND_FLAG_NO_SPATIALIZATION, nullptr,
                                                 &sound_) == MA_SUCCESS;
    return soundReady_;
}

DecodedSound::~DecodedSound() {
    if (soundReady_) ma_sound_uninit(&sound_);
    if (bufferReady_) ma_audio_buffer_uninit(&buffer_);
}

class MiniaudioSink final : public SoundSink {
public:
    bool Start() {
        started_ = ma_engine_init(nullptr, &engine_) == MA_SUCCESS;
        return started_;
    }

    ~MiniaudioSink() override {
        sounds_.clear();
        if (started_) ma_engine_uninit(&engine_);
    }

    int Open(const std::string& fileName) override {
        if (DeviceLost()) return -1;
        auto sound = std::make_unique<DecodedSound>();
        if (!sound->Load(engine_, fileName)) return -1;
        sounds_.push_back(std::move(sound));
        return static_cast<int>(sounds_.size());
    }

    void SetPan(int handle, float pan) override {
        if (DecodedSound* sound = Find(handle)) sound->SetPan(pan);
    }

    void Play(int handle) override {
        if (DecodedSound* sound = Find(handle)) sound->Play();
    }

private:
    // The engine starts its device once and nothing here stops it, so a
    // stopped device was lost: its sound server went away or it was
    // unplugged. From then on the sink acts as a silent run's does.
    bool DeviceLost() { return !ma_device_is_started(ma_engine_get_device(&engine_)); }

    DecodedSound* Find(int handle) {
        if (DeviceLost() || handle < 1 || handle > static_cast<int>(sounds_.size())) return nullptr;
        return sounds_[static_cast<std::size_t>(handle) - 1].get();
    }

    ma_engine engine_{};
    bool started_ = false;
    std::vector<std::unique_ptr<DecodedSound>> sounds_;
};

#ifdef __linux__
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card libasound writes its complaints to stderr itself;
// the program then simply runs silent. The library stays loaded for
// miniaudio, which opens the same one.
void QuietenAlsa() {
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(IgnoreAlsaError);
    }
}
#else
void QuietenAlsa() {}
#endif

std::atomic<SoundSink*> currentSink{nullptr};
std::unique_ptr<MiniaudioSink> engine;

}  // namespace

void UseSoundSink(SoundSink* sink) { currentSink.store(sink); }

bool StartSoundEngine() {
    QuietenAlsa();
    auto sink = std::make_unique<MiniaudioSink>();
    if (!sink->Start()) return false;
    engine = std::move(sink);
    UseSoundSink(engine.get());
    return true;
}

void StopSoundEngine() {
    UseSoundSink(nullptr);
    engine.reset();
}

}  // namespace platform

using platform::currentSink;

int OpenSound(const std::string& fileName) {
    platform::Checkpoint();
    platform::SoundSink* sink = currentSink.load();
    if (!sink || fileName.empty()) return -1;
    return sink->Open(fileName);
}

void SetSoundBalance(int handle, double x) {
    platform::Checkpoint();
    platform::SoundSink* sink = currentSink.load();
    if (sink && handle > 0) sink->SetPan(handle, static_cast<float>(std::clamp(x, -1.0, 1.0)));
}

void PlaySound(int handle) {
    platform::Checkpoint();
    platform::SoundSink* sink = currentSink.load();
    if (sink && handle > 0) sink->Play(handle);
}

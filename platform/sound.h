// Sound: the engine behind OpenSound, SetSoundBalance and PlaySound. The
// program plays through miniaudio; tests put in a sink of their own.
// Depends on: miniaudio (audio_library), music_file; lifecycle (checkpoints).
#pragma once

#include <string>

namespace platform {

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // Decodes the whole file; a handle greater than 0, or -1 on failure.
    virtual int Open(const std::string& fileName) = 0;
    // Both ignore a handle that names no open sound.
    virtual void SetPan(int handle, float pan) = 0;
    virtual void Play(int handle) = 0;
};

// nullptr stands for a sound engine that is not running.
void UseSoundSink(SoundSink* sink);

// Starts miniaudio on the default output device and makes it the sink;
// false, and no sink, when it cannot start.
bool StartSoundEngine();
// Stops playback and frees every sound.
void StopSoundEngine();

}  // namespace platform

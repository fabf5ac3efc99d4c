// The implementations of miniaudio and stb_vorbis, in a unit of their own:
// they take most of the build's compile time.
// Depends on: audio_library.h.
#define MINIAUDIO_IMPLEMENTATION
#include "platform/audio_library.h"

#undef STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

// miniaudio as this program builds it: Ogg Vorbis through stb_vorbis and
// nothing it does not use. Every user of miniaudio includes this header, so
// its structures agree with the implementation's.
// Depends on: the build's patched copies of miniaudio.h and stb_vorbis.h.
#pragma once

#define MA_NO_ENCODING
#define MA_NO_GENERATION
#define MA_NO_JACK
#define MA_NO_RESOURCE_MANAGER
#define MA_NO_WAV
#define MA_NO_FLAC
#define MA_NO_MP3

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <miniaudio.h>

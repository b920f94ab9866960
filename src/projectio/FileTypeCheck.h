// What a file on disk is, before anything opens, imports, inserts or deletes it.
//
// Threads: main thread only. ImportFileInfo is one process-wide record without a lock; two
// checks must not overlap.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// File type codes (mostly printable characters).
enum : int
{
    FT_NOT_LOADABLE = 0,
    FT_RAW = 2,
    FT_PCM24_STEREO = 27,
    FT_PCM24_MONO = 28,
    FT_PCM20_STEREO = 29,
    FT_PCM20_MONO = 30,
    FT_LEGACY_SAMPLE = 32,
    FT_LEGACY_PROJECT = 34,
    FT_LEGACY_TAVR = 37,
    FT_WAVE = 40,
    FT_ZEZ1 = 41,
    FT_ZEZ2 = 42,
    FT_AIFF = 43,
    FT_MPEG_WAVE = 44,
    FT_MXF_MEDIA = 45,
    FT_MIDI = 48,
    FT_ZEZ3 = 51,
    FT_READER = 52,
    FT_PCM32_STEREO = 53,
    FT_PCM32_OTHER = 54,
    FT_MULTICHANNEL_WAVE = 57,
    FT_MP3_SURROUND = 58,
    FT_VIDEO = 59,
    FT_PROJECT = 100,
    FT_HIDDEN_WAVE_PROJECT = 101,
    FT_RAM_WAVE_PROJECT = 102,
    FT_OBJECTS = 103,
    FT_DIRECTSHOW = 104,
    FT_SYNTH = 107,
    FT_MACRO = 109,
    FT_MIXER_SNAPSHOT = 110,
    FT_TRACK_PRESET = 111,
    FT_INZ = 119,
    FT_EDL = 120,
    FT_WORKSPACE = 121,
    FT_CD_TOC = 122,
    FT_CUE = 123,
    FT_M3U = 124,
    FT_MEDIA_HOOK = 125,
    FT_AAF = 126,
    FT_CDA = 127,
    FT_MXF_NOT_AUDIO = 128,
    FT_READER_MULTICHANNEL = 129,
};

// Load-option bits that the check reads.
constexpr uint64_t LOAD_MEDIA_CONTROLLER_FIRST = 0x800000;   // bit 23
constexpr uint64_t LOAD_MXF_AS_AUDIO = 0x1000000;            // bit 24
constexpr uint64_t LOAD_ALWAYS_READER = 0x4000000000;        // bit 38
constexpr uint64_t LOAD_READER_CAPABILITY = 0x10000000000;   // bit 40

struct ImportFileInfo
{
    LONG ifi_Type;
    LONG ifi_Bits;
    LONG ifi_BytesPerSample;
    LONG ifi_Channels;
    LONG ifi_HeaderLength;  // frames; legacy sample headers only
    LONG ifi_SampleRate;
    DWORD ifi_LayoutFlags;  // 0x60 mono wave, 0xA0 stereo wave, 0x20 more channels
    int64_t ifi_Length;     // bytes of "data" for waves; frames for legacy headers
};

ImportFileInfo& GetImportFileInfo();

// The probes of other subsystems are slots of their owners' tables (formats: AIFF, synthesiser,
// media and reader probes; MIDI; video; interchange's MXF import); each is called with the path
// and (where it reads) the open file positioned as the check leaves it.

// The type code of the file at path. file is the caller's multimedia handle opened on the
// path; the check may close and reopen it, and on return it holds the current handle (null
// when reopening failed). report shows the wave probe's failures.
int CheckFile(HMMIO& file, const char* path, int refuseHeaderless, int report, uint64_t loadFlags);

// Field 8 of ImportFileInfo.
int64_t GetImportFileLength();

// Frames of a RIFF "WAVE" file (tags 1, 3, 0xFFFE) and its rate, or -1.
int64_t GetWaveFileFrameCount(const char* path, LONG* rate);

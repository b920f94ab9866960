// Requests to create a sample (NewSample) and a project (NewProjekt). The front of a project
// request up to the reader type has the layout of a sample request, so a project request
// serves as the request for its channels.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

class AudioReader;

constexpr int32_t NEW_SAMPLE_NAME_SIZE = 268;

struct NewSample
{
    int64_t ns_Length;      // values per channel
    LONG ns_Bits;           // bit resolution
    DWORD ns_Options;       // NS_OPT_*; the sample code reads the low byte
    DWORD ns_Flags;         // sample flags (SI_* of SampleInfo.h)
    char ns_Name[NEW_SAMPLE_NAME_SIZE];
    AudioReader* ns_Reader; // reader of a decoded format
    LONG ns_ReaderType;     // 0 .. 12
};

constexpr DWORD NS_OPT_READ_ONLY = 0x1;
constexpr DWORD NS_OPT_NO_FILE_SIZE = 0x2;
constexpr DWORD NS_OPT_NO_CREATE_MESSAGE = 0x4;
constexpr DWORD NS_OPT_NO_CODING_HISTORY = 0x8;

struct NewProjekt
{
    int64_t np_Length;      // wave project: channel length; ZEZ: initial length
    LONG np_Bits;
    DWORD np_ExtraFlags;    // the sample request's options (NS_OPT_*)
    DWORD np_SampleFlags;   // NPS_* (also the sample flags of the channels)
    char np_SourcePath[MAX_PATH];
    int64_t np_Origin;      // copied unchanged into the project
    AudioReader* np_Reader;
    LONG np_ReaderType;
    LONG np_Tracks;         // clamped to 1000
    char* np_Name;          // file name: title and extension
    char* np_ProjektDir;    // folder the project lives in
    LONG np_Kind;           // PI_KIND_WAVE or PI_KIND_ZEZ
    DWORD np_Options;       // NPO_*
    LONG np_CallerField;
    LONG np_SampleRate;
    LONG np_Spare;
    LONG np_TrackLayout;    // ZEZ: 0 .. 10
    double np_Tempo;        // BPM
    LONG np_TicksPerBeat;   // 0 means 384
    LONG np_Extra[3];       // wave project: copied into the project
    LONG np_MasterTrack;    // ZEZ: 1-based master track; 0 or less adds one
};

// The project request's front is a sample request.
static_assert(offsetof(NewProjekt, np_Length) == offsetof(NewSample, ns_Length));
static_assert(offsetof(NewProjekt, np_Bits) == offsetof(NewSample, ns_Bits));
static_assert(offsetof(NewProjekt, np_ExtraFlags) == offsetof(NewSample, ns_Options));
static_assert(offsetof(NewProjekt, np_SampleFlags) == offsetof(NewSample, ns_Flags));
static_assert(offsetof(NewProjekt, np_SourcePath) == offsetof(NewSample, ns_Name));
static_assert(offsetof(NewProjekt, np_Reader) == offsetof(NewSample, ns_Reader));
static_assert(offsetof(NewProjekt, np_ReaderType) == offsetof(NewSample, ns_ReaderType));

inline NewSample* AsSampleRequest(NewProjekt* np) { return reinterpret_cast<NewSample*>(np); }

// np_SampleFlags
constexpr DWORD NPS_RAM = 0x1;
constexpr DWORD NPS_HARD_DISK = 0x2;
constexpr DWORD NPS_FILES_EXIST = 0x4;
constexpr DWORD NPS_MIDI = 0x8;
constexpr DWORD NPS_REUSE_MATCH = 0x10;
constexpr DWORD NPS_WAVE_FILES = 0x20;
constexpr DWORD NPS_ZEZ_TRACK = 0x100;
constexpr DWORD NPS_SOURCE_EXTENSION = 0x2000;
constexpr DWORD NPS_OVERVIEW_AT_ONCE = 0x20000;
constexpr DWORD NPS_FLAC = 0x200000;
constexpr DWORD NPS_MPEG = 0x800000;
constexpr DWORD NPS_VORBIS = 0x2000000;
constexpr DWORD NPS_AIFF = 0x8000000;
constexpr DWORD NPS_NO_SPACE_CHECK = 0x10000000;
constexpr DWORD NPS_COMPRESSED = 0x20000000;
constexpr DWORD NPS_MP3 = 0x80000000;

// np_Options
constexpr DWORD NPO_WAVE_VIEW = 0x2;
constexpr DWORD NPO_WRITE_PROTECTED = 0x4;
constexpr DWORD NPO_MIXER_MODE2 = 0x8;
constexpr DWORD NPO_NOT_LISTED = 0x10;
constexpr DWORD NPO_NO_DEFAULT_ROUTING = 0x20;
constexpr DWORD NPO_OVERVIEWS_MISSING = 0x40;
constexpr DWORD NPO_NO_MASTER_TRACK = 0x100;
constexpr DWORD NPO_MIXER_MINUS2 = 0x200;
constexpr DWORD NPO_NO_SPACE_CHECK = 0x800;
constexpr DWORD NPO_NO_MIXER = 0x2000;
constexpr DWORD NPO_DRAW_LOCK_400 = 0x8000;
constexpr DWORD NPO_NO_OVERVIEW = 0x10000;
constexpr DWORD NPO_OVERVIEW_NOT_RAM = 0x20000;
constexpr DWORD NPO_NEVER_REUSE = 0x80000;

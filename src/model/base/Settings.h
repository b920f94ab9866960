// The program's named settings, each defined once: the rows of HALMORA_PROGRAM_SETTINGS give
// a setting's accessor, section, key, type, default and range. Code reads and writes a setting
// through the typed accessors of Settings() (Settings().studioBuffer()); no other code names
// these keys, except readers of files that carry a key themselves (the buffer presets, the
// bounce settings files).
// The numbered rows of the global settings table (SettingsTable.h) and the option words
// (OptionWords.h) are the program's other two stores; a key lives in exactly one of the three.
//
// Reading goes to the program profile (or the installed in-memory profile) at each call, as the
// application's settings reader does: a missing or empty key gives the default. A value that
// does not begin with a number gives the default; one that begins with a number and goes on
// with other text reads as that number ("%ld"); a value outside the range is clamped. Each of
// these writes one log line per key and value, not one per read. Bool rows read "not 0" as on;
// word rows are bit words and take any value. Writing stores "%ld" text as given.
//
// Threads: the main thread and worker threads that may touch files (never real-time ones:
// a read opens the profile).
#pragma once

#include <cstdint>
#include <string>

namespace halmora::model
{
enum class SettingType
{
    Int,  // int32_t, clamped to [min, max]
    Bool, // stored 0/1, read as "not 0"
    Word, // uint32_t bit word
};

// X(accessor, Name, section, key, type, default, min, max): accessor() reads, setName(v)
// writes. min and max only bind Int rows. The cache sizes, the bounce's effect switches and the
// silence length have defaults that depend on the machine or the project: their readers pass
// them (accessor(missing)); the row's default is then what a reader without that context gets. The buffer rows take other defaults when "Setup"
// "OldZEZBufferAlignment" is on (Settings.cpp, kOldAlignmentDefaults).
// clang-format off
#define HALMORA_PROGRAM_SETTINGS(X) \
    X(studioBuffer,          StudioBuffer,          "Factors", "StudioBuffer",          Int,  4096,  16, 26214400) \
    X(ramBuffer,             RamBuffer,             "Factors", "RamBuffer",             Int,  4096,  16, 65536) \
    X(testBuffer,            TestBuffer,            "Factors", "TestBuffer",            Int,  1024,  16, 32768) \
    X(realTimeBufferSize,    RealTimeBufferSize,    "Factors", "RealTimeBufferSize",    Int,  8192,  INT32_MIN, INT32_MAX) \
    X(bufferNumber,          BufferNumber,          "Factors", "BufferNumber",          Int,  4,     2, 10) \
    X(recordTransferBuffer,  RecordTransferBuffer,  "Factors", "RecordTransferBuffer",  Int,  16384, 16, 262144) \
    X(recordBufferNumber,    RecordBufferNumber,    "Factors", "RecordBufferNumber",    Int,  8,     1, 10) \
    X(zezTracksForBufferUse, ZezTracksForBufferUse, "Factors", "ZEZTracksForBufferUse", Int,  0,     INT32_MIN, INT32_MAX) \
    X(oldZezBufferAlignment, OldZezBufferAlignment, "Setup",   "OldZEZBufferAlignment", Bool, 0,     0, 1) \
    X(cacheMem8Tracks,       CacheMem8Tracks,       "Factors", "CacheMem8Tracks",       Int,  0,     INT32_MIN, INT32_MAX) \
    X(cacheMem16Tracks,      CacheMem16Tracks,      "Factors", "CacheMem16Tracks",      Int,  0,     INT32_MIN, INT32_MAX) \
    X(cacheMem32Tracks,      CacheMem32Tracks,      "Factors", "CacheMem32Tracks",      Int,  0,     INT32_MIN, INT32_MAX) \
    X(cacheMem64Tracks,      CacheMem64Tracks,      "Factors", "CacheMem64Tracks",      Int,  0,     INT32_MIN, INT32_MAX) \
    X(cachingTime,           CachingTime,           "Factors", "CachingTime",           Int,  6,     1, 60) \
    X(preloadingTime,        PreloadingTime,        "Factors", "PreloadingTime",        Int,  0,     -1, 100) \
    X(cacheReadPageReserve,  CacheReadPageReserve,  "Factors", "CacheReadPageReserve",  Int,  40,    0, 100) \
    X(milliSecondsAfterObject, MilliSecondsAfterObject, "Factors", "MilliSecondsAfterObject", Int, 5000, 0, INT32_MAX) \
    X(undoLevels,            UndoLevels,            "Factors", "UndoLevels",            Int,  20,    1, 999) \
    X(physicalUndoLevels,    PhysicalUndoLevels,    "Factors", "PhysicalUndoLevels",    Int,  10,    1, 100) \
    X(undoFlags,             UndoFlags,             "Factors", "UndoFlags",             Word, 35,    0, 0) \
    X(undoFunctionFlags,     UndoFunctionFlags,     "Factors", "UndoFunctionFlags",     Word, -1,    0, 0) \
    X(videoPlayOffsetMillis, VideoPlayOffsetMillis, "Factors", "VideoPlayOffsetMillis", Int,  0,     INT32_MIN, INT32_MAX) \
    X(preRollMillis,         PreRollMillis,         "Factors", "PreRollMillis",         Int,  0,     0, INT32_MAX) \
    X(postRollMillis,        PostRollMillis,        "Factors", "PostRollMillis",        Int,  0,     0, INT32_MAX) \
    X(crossFadePrefFlags,    CrossFadePrefFlags,    "CrossFadePrefs", "CrossFadePrefFlags", Word, 13, 0, 0) \
    X(noWaveFormatQuery,     NoWaveFormatQuery,     "Special", "NoWaveFormatQuery",     Bool, 0,     0, 1) \
    X(waveMidiSynchOn,       WaveMidiSynchOn,       "Special", "WaveMidiSynchOn",       Bool, 0,     0, 1) \
    X(waveMidiSynchVelocity, WaveMidiSynchVelocity, "Special", "WaveMidiSynchVelocity", Int,  0,     INT32_MIN, INT32_MAX) \
    X(playDevice,            PlayDevice,            "Special", "PlayDevice",            Int,  0,     INT32_MIN, INT32_MAX) \
    X(writeMono,             WriteMono,             "Bounce",  "WriteMono",             Int,  0,     INT32_MIN, INT32_MAX) \
    X(excludeMasterEffects,  ExcludeMasterEffects,  "Bounce",  "ExcludeMasterEffects",  Int,  0,     INT32_MIN, INT32_MAX) \
    X(excludeTrackEffects,   ExcludeTrackEffects,   "Bounce",  "ExcludeTrackEffects",   Int,  0,     INT32_MIN, INT32_MAX) \
    X(ditherAlgo,            DitherAlgo,            "Export",  "DitherAlgo",            Int,  -1,    INT32_MIN, INT32_MAX) \
    X(rf64,                  Rf64,                  "Export",  "RF64",                  Bool, 0,     0, 1) \
    X(oTonPreRollMillis,     OTonPreRollMillis,     "OTon",    "OTonPreRollMillis",     Int,  0,     INT32_MIN, INT32_MAX) \
    X(oldRecordMode,         OldRecordMode,         "OTon",    "OldRecordMode",         Word, 0,     0, 0) \
    X(flagsCrossfade,        FlagsCrossfade,        "Factors", "FlagsCrossfade",        Word, 0,     0, 0) \
    X(flagsDsp,              FlagsDsp,              "Factors", "FlagsDsp",              Word, 0,     0, 0) \
    X(enableCm,              EnableCm,              "Special", "ENABLE_CM",             Word, 0,     0, 0) \
    X(insertSilenceSamples,  InsertSilenceSamples,  "Factors", "InsertSilenceSamples",  Int,  44100, INT32_MIN, INT32_MAX) \
    X(objectLockFlags,       ObjectLockFlags,       "Factors", "ObjectLockFlags",       Word, 0,     0, 0) \
    X(askForRamProject,      AskForRamProject,      "Setup",   "AskForRAMProject",      Bool, 0,     0, 1) \
    X(loadLogging,           LoadLogging,           "Setup",   "LoadLogging",           Int,  0,     INT32_MIN, INT32_MAX) \
    X(postRecordingLen,      PostRecordingLen,      "Record",  "PostRecordingLen",      Int,  500,   0, INT32_MAX) \
    X(preRecordingLen,       PreRecordingLen,       "Record",  "PreRecordingLen",       Int,  10,    1, 600) \
    X(recordWhilePlayOffset, RecordWhilePlayOffset, "Record",  "RecordWhilePlayOffset", Int,  0,     INT32_MIN, INT32_MAX) \
    X(midiTrackDefaultVolumeMode, MidiTrackDefaultVolumeMode, "Special", "MidiTrackDefaultVolumeMode", Int, 0, INT32_MIN, INT32_MAX) \
    X(autoSaveTime,          AutoSaveTime,          "Factors", "AutoSaveTime",          Int,  10,    INT32_MIN, INT32_MAX) \
    X(autoSaveMaxFiles,      AutoSaveMaxFiles,      "Factors", "AutoSaveMaxFiles",      Int,  10,    INT32_MIN, INT32_MAX) \
    X(maxBlockNumber,        MaxBlockNumber,        "Special", "MaxBlockNumber",        Int,  256,   8, INT32_MAX) \
    X(iniFileVersion,        IniFileVersion,        "Factors", "IniFileVersion",        Int,  0,     INT32_MIN, INT32_MAX) \
    X(oldSubSampleUpdateAfterRecord, OldSubSampleUpdateAfterRecord, "Setup", "OldSubSampleUpdateAfterRecord", Bool, 0, 0, 1) \
    X(noMultiChannelMme,     NoMultiChannelMme,     "Setup",   "NoMultiChannelMME",     Bool, 0,     0, 1) \
    /* the file formats' export pages (app helper area) */ \
    X(mp3Bitrate,            Mp3Bitrate,            "MP3Export",  "Bitrate",            Int,  192,   8, 640) \
    X(mp3VbrMode,            Mp3VbrMode,            "MP3sExport", "VBRMode",            Bool, 0,     0, 1) \
    X(mp3VbrQuality,         Mp3VbrQuality,         "MP3sExport", "VBRQuality",         Int,  3,     1, 5) \
    X(mp3FastMode,           Mp3FastMode,           "MP3sExport", "FastMode",           Bool, 0,     0, 1) \
    X(mp2Bitrate,            Mp2Bitrate,            "MPGExport",  "Bitrate",            Int,  256,   INT32_MIN, INT32_MAX) \
    X(mp2Mono,               Mp2Mono,               "MPGExport",  "Mono",               Int,  0,     INT32_MIN, INT32_MAX) \
    X(aacBitRate,            AacBitRate,            "AACExport",  "BitRate",            Int,  128000, INT32_MIN, INT32_MAX) \
    X(aacType,               AacType,               "AACExport",  "Type",               Int,  2,     INT32_MIN, INT32_MAX) \
    X(aacQuality,            AacQuality,            "AACExport",  "Quality",            Int,  2,     0, 3) \
    X(aacBitrateMode,        AacBitrateMode,        "AACExport",  "BitrateMode",        Int,  0,     0, 10) \
    X(aacTransportType,      AacTransportType,      "AACExport",  "TransportType",      Int,  0,     0, 7) \
    X(flacQuality,           FlacQuality,           "FlacExport", "Quality",            Int,  4,     0, 8) \
    X(flacBits,              FlacBits,              "FlacExport", "Bits",               Int,  16,    INT32_MIN, INT32_MAX) \
    X(oggBitrate,            OggBitrate,            "OGGExport",  "Bitrate",            Int,  128000, INT32_MIN, INT32_MAX) \
    X(oggChannels,           OggChannels,           "OGGExport",  "Channels",           Int,  2,     INT32_MIN, INT32_MAX) \
    X(oggVbr,                OggVbr,                "OGGExport",  "VBR",                Bool, 1,     0, 1) \
    X(broadcastColumnWidth0, BroadcastColumnWidth0, "Broadcast",  "ColumnWidth0",       Int,  200,   INT32_MIN, INT32_MAX) \
    X(broadcastColumnWidth1, BroadcastColumnWidth1, "Broadcast",  "ColumnWidth1",       Int,  400,   INT32_MIN, INT32_MAX)
// clang-format on

// Text settings: X(accessor, Name, section, key, default). accessor() reads the text (at most
// 260 characters; missing or empty: the default), setName(text) writes it as given.
// clang-format off
#define HALMORA_TEXT_SETTINGS(X) \
    X(usidOrgCode,           UsidOrgCode,           "Broadcast", "USID_OrgCode",        "") \
    X(broadcastDescription,  BroadcastDescription,  "Special",   "BroadcastDescription", "") \
    X(broadcastOriginator,   BroadcastOriginator,   "Special",   "BroadcastOriginator", "") \
    X(broadcastOriginatorReference, BroadcastOriginatorReference, "Special", "BroadcastOriginatorReference", "") \
    X(broadcastUmid,         BroadcastUmid,         "Special",   "BroadcastUMID",       "") \
    X(patcherSearchString,   PatcherSearchString,   "Patcher",   "SearchString",        "_STR_ICOP=") \
    X(patcherNewString,      PatcherNewString,      "Patcher",   "NewString",           "_STR_ICOP=Onyra Software GmbH")
// clang-format on

enum class SettingId : int32_t
{
#define HALMORA_SETTING_ID(accessor, Name, ...) Name,
    HALMORA_PROGRAM_SETTINGS(HALMORA_SETTING_ID)
#undef HALMORA_SETTING_ID
        Count
};
constexpr int32_t kSettingCount = static_cast<int32_t>(SettingId::Count);

struct SettingDefinition
{
    const char* section;
    const char* key;
    SettingType type;
    int32_t def;
    int32_t min;
    int32_t max;
};

// The row of a setting; every setting has one.
const SettingDefinition& DefinitionOf(SettingId id);
// The setting a section and key name (case-insensitive, as the profile compares), or
// SettingId::Count when the registry has none.
SettingId FindSetting(const char* section, const char* key);
// The default a missing key reads as: the row's, or the old-alignment one of a buffer row when
// oldAlignment is set.
int32_t SettingDefault(SettingId id, bool oldAlignment);
// Logs one line for each key of the program profile that no setting names, in the sections
// whose every key is a row here (SectionsOwnedWhole). Such a key is left in the file as it is.
// Start-up, main thread. Returns the number of keys logged.
int32_t ReportUnknownSettingKeys();
// The sections the registry holds every key of (null-terminated); others still have keys read
// by their own readers.
const char* const* SectionsOwnedWhole();
// The value as read from the profile with the row's rules (above), as stored bits for words.
int32_t ReadSetting(SettingId id);
// The same with a default the caller works out (the project's rate, the machine's memory) in
// place of the row's: only for a setting whose default depends on such a context.
int32_t ReadSettingOr(SettingId id, int32_t missing);
// An integer key outside the registry (the numbered table's rows) read by the same rules,
// without a range: def when missing or not a number; bad text writes one log line. file: a
// settings file, null or empty for the program profile. Main thread (the loaders).
int32_t ReadCheckedInt(const char* file, const char* section, const char* key, int32_t def);
// False when the profile could not be written.
bool WriteSetting(SettingId id, int32_t value);

enum class TextSettingId : int32_t
{
#define HALMORA_TEXT_SETTING_ID(accessor, Name, ...) Name,
    HALMORA_TEXT_SETTINGS(HALMORA_TEXT_SETTING_ID)
#undef HALMORA_TEXT_SETTING_ID
        Count
};

struct TextSettingDefinition
{
    const char* section;
    const char* key;
    const char* def;
};

const TextSettingDefinition& DefinitionOf(TextSettingId id);
std::string ReadTextSetting(TextSettingId id);
// False when the profile could not be written.
bool WriteTextSetting(TextSettingId id, const char* text);

template <SettingType> struct SettingValueOf;
template <> struct SettingValueOf<SettingType::Int> { using type = int32_t; };
template <> struct SettingValueOf<SettingType::Bool> { using type = bool; };
template <> struct SettingValueOf<SettingType::Word> { using type = uint32_t; };

// The typed accessors, one set per row: accessor(), accessor(missing) for a default the
// caller works out (ReadSettingOr), setName(value).
class ProgramSettings
{
public:
#define HALMORA_SETTING_ACCESSORS(accessor, Name, section, key, kind, ...)                                   \
    SettingValueOf<SettingType::kind>::type accessor() const                                                 \
    {                                                                                                        \
        return static_cast<SettingValueOf<SettingType::kind>::type>(ReadSetting(SettingId::Name));           \
    }                                                                                                        \
    SettingValueOf<SettingType::kind>::type accessor(SettingValueOf<SettingType::kind>::type missing) const  \
    {                                                                                                        \
        return static_cast<SettingValueOf<SettingType::kind>::type>(                                         \
            ReadSettingOr(SettingId::Name, static_cast<int32_t>(missing)));                                  \
    }                                                                                                        \
    bool set##Name(SettingValueOf<SettingType::kind>::type value) const                                      \
    {                                                                                                        \
        return WriteSetting(SettingId::Name, static_cast<int32_t>(value));                                   \
    }
    HALMORA_PROGRAM_SETTINGS(HALMORA_SETTING_ACCESSORS)
#undef HALMORA_SETTING_ACCESSORS
#define HALMORA_TEXT_SETTING_ACCESSORS(accessor, Name, ...)                                                  \
    std::string accessor() const { return ReadTextSetting(TextSettingId::Name); }                            \
    bool set##Name(const char* text) const { return WriteTextSetting(TextSettingId::Name, text); }
    HALMORA_TEXT_SETTINGS(HALMORA_TEXT_SETTING_ACCESSORS)
#undef HALMORA_TEXT_SETTING_ACCESSORS
};

inline const ProgramSettings& Settings()
{
    static constexpr ProgramSettings settings;
    return settings;
}
} // namespace halmora::model

// The settings record of a bounce (`BouncingHandler`), the format kind its choices select, and
// where the settings are kept: named presets (".bou" with the writer's settings block in a
// ".bof" companion) and multi-format job lists (".mfb", "last.mfb" by default) in the
// "fx-preset" folder of the user content folder.
//
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct PlayListEntry;
struct ProjektInfo;
class VideoExport2;

namespace halmora::bounce
{
constexpr int32_t kBounceSettingsVersion = 15681;
// The largest writer settings block a preset may carry (the writers' own blocks are a few
// hundred bytes): a larger "FormatPersistLen" is a damaged or hostile file.
constexpr int32_t kMaxWriterSettingsBytes = 64 * 1024;

struct BouncingHandler
{
    BouncingHandler();
    virtual ~BouncingHandler();
    BouncingHandler(const BouncingHandler&) = delete;
    BouncingHandler& operator=(const BouncingHandler&) = delete;

    virtual int32_t GetFormatKind();
    virtual int32_t IsOggFormatMono();
    virtual bool GetAllTracksMono();
    virtual void SetAllTracksMono(bool value);

    int32_t Bits8 = 0, Bits24 = 0, Bits32Float = 0;
    int32_t Stereo = 0;
    int32_t SampleRate = 44100;
    int32_t ObjectAddSamples = 0;
    int32_t DitherAlgo = -1;
    int32_t ExcludeMasterEffects = 0;
    int32_t CloseWaveAfterBouncing = 0;
    std::unique_ptr<VideoExport2> Writer;
    int32_t WriterKind = 0;
    int32_t Range = 0;
    int32_t CalcDB = 0;
    std::string TargetFile;
    int32_t CommandFlags = 0;
    int32_t SurroundTracks = 0;
    int32_t AC3Encoder = 0;
    int32_t SurroundMode = 0;
    int32_t OnlySelectedTracks = 0;
    int32_t MultiTrackBounce = 0;
    int32_t Generate = 0;
    int32_t RealtimeBouncing = 0;
    int32_t Routing = 0;
    int32_t SurroundMasterIdx = 0;
    int32_t SplitStereo = 0;
    ProjektInfo* Project = nullptr;
    PlayListEntry* Object = nullptr;
    int32_t SaveAsRamProject = 0;
    int32_t ExcludeTrackEffects = 0;
    uint8_t WriteBackLinked = 0;
    uint8_t RF64 = 0;
    int32_t DvdVideo = 0;
    int32_t DialogTemplate = 0;
    int32_t InitialSampleRate = 0;
    uint8_t SaveInNewFormat = 0;
    uint8_t Updating = 0;
    uint8_t FreezeWithoutObjectVolume = 0, FreezeMonoToMono = 0, FreezeWithHandleLength = 0;
    int32_t FreezeFormat = 16;
    std::string TrackEffectsLabel;
    std::string AutoCommand;
    uint8_t AllTracksMono = 0;
    uint8_t MultiFormatOpen = 0;
    int32_t LastBounceIndex = 0;
    int32_t JobCount = 0;
    std::string MultiFormatFile = "last.mfb";
    int32_t FormatType = 0;
    // The texts of the dialog's sample-rate box (3816) and object-margin box (4175) that a save
    // reads; the dialog keeps them current.
    std::string SampleRateBox = "44100";
    std::string ObjectAddSamplesBox = "0";
};

// The program-wide index of the dialog's format list, the Ogg-mono flag and the remembered
// surround bus.
int32_t& BounceFormatOptions();
int32_t& BounceOggMono();
int32_t& BounceRememberedSurroundBus();
// The format kind of a format-list index (5 is MXF only while "Setup"/"MXFExport" is on).
int32_t FormatKindOfOption(int32_t formatOptions, bool mxfExport);

// "Bitresolution": 32 float, else 24, else 8, else 16.
int32_t BitResolutionOf(const BouncingHandler& h);
bool IsSurroundAllowed(const BouncingHandler& h);

// index < 0: a preset file; else job `index` of a job list (name stored when given). False
// when the file (or the ".bof" companion) could not be written.
bool SaveBounceSettings(BouncingHandler& h, const char* path, int32_t index, const char* name);
// False when the file has no usable "Version" or the job is deleted (nothing changed then);
// true otherwise, also when the writer's block could not be restored. name: 128 bytes.
bool LoadBounceSettings(BouncingHandler& h, const char* path, int32_t index, char* name);
// Marks job `index` of a job list deleted.
bool DeleteBounceJob(const char* path, int32_t index);

// The preset folder (ends in '/').
std::string GetBouncePresetFolder();
std::string GetJobListPath(const BouncingHandler& h);
// "%02X" per byte.
void HexEncode(const uint8_t* bytes, char* text, int32_t length);
// Up to length bytes, two hex digits each; stops at the text's end. The bytes decoded.
int32_t HexDecode(const char* text, uint8_t* bytes, int32_t length);
// The folder that holds the file and the file name, joined by one slash.
std::string GetFolderAndFileName(const char* path);
} // namespace halmora::bounce

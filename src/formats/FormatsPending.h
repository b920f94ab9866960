// The pending defaults of the format layer's neighbour tables (formats/pending.cpp).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;
struct SiExtension;
class CacheWriter;
class AudioReader2;
class VideoExport2;
struct FlacSettings;
struct AiffExportSettings;
struct Mp3DialogRecord;
struct AacDialogRecord;

namespace halmora::formats::pending
{
void* PrepareOutputDithers(int32_t bits, int32_t rate, int32_t channels);
void FreeOutputDithers(void* state);
void FloatTo16(void* state, int16_t* destination, const float* source, int32_t count, uint32_t flags);
void FloatTo24(void* state, uint8_t* destination, const float* source, int32_t count, uint32_t flags);
void FloatTo32(void* state, int32_t* destination, const float* source, int32_t count, uint32_t flags);
void SetProjectLength(ProjektInfo* projekt, int64_t length);
void NotifyProjectChanged(ProjektInfo* projekt, int32_t type);
int64_t TimestampRangePosition(ProjektInfo* projekt, int64_t* rangeStart);
ProjektInfo* FindProjektByPath(const char* path);
bool IsFeatureEnabled(int32_t feature);
bool BatchAnyFormat();
void R64mWriterId(BYTE id[16]);
int32_t GetIniInt(const char* section, const char* key, int32_t fallback);
void SetIniInt(const char* section, const char* key, int32_t value);
void GetIniString(const char* section, const char* key, char* out, int32_t size);
void SetIniString(const char* section, const char* key, const char* value);
std::string InstallationId();
void SetOptionWord(const char* key, int32_t value);
HRESULT RunCodecDialog();
// The "AIFF Format" dialog's window: true for OK with the record filled.
bool RunAiffWriterSetup(AiffExportSettings* record, uint32_t optionBits);
// The Ogg Vorbis "Format Settings" dialog's window: true for OK with the values filled.
bool RunOggBitrateDialog(int32_t* bitrate, int32_t* channels, bool* vbr, bool infoTextEditor);
// The MP3 and MP3 Surround settings dialog's window: true for OK with the record filled.
bool RunMp3OptionsDialog(Mp3DialogRecord* record);
// The "AAC Encoder Settings" dialog's window: true for OK with the record filled.
bool RunAacOptionsDialog(AacDialogRecord* record);
// The MPEG export's bit-rate choice (kbit/s and channel mode): true for OK.
bool RunMp2BitrateDialog(int32_t* bitrate, int32_t* channelMode);
// The FLAC encoder dialog's window (its record work is FlacExport.h's); leaves the record.
void RunFlacEncoderDialog(FlacSettings* record);
int32_t MeasureProjectLoudness(ProjektInfo* projekt, SHORT* fields);
const char* ExportingTrackIsrc();
void RenumberCdTracks(ProjektInfo* projekt);
int32_t LoadPeakFileIfCurrent(ProjektInfo* projekt, SiExtension* record);
void OverviewUpdated(ProjektInfo* projekt);
int64_t RecordCacheWrite(CacheWriter* writer, const void* data, int32_t size, int64_t position);
// The readers and writers of the formats still to come: none is made.
AudioReader2* NewVideoReader();
VideoExport2* NewWindowsMediaWriter();
VideoExport2* NewMxfWriter();
} // namespace halmora::formats::pending

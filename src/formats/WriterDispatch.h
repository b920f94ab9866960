// Export format kinds: their names, file-dialog filters and extensions, the writer of a kind and
// opening it for a file, and the small format functions the export and import code share.
// Main thread.
#pragma once

#include "formats/VideoExport.h"

#include <cstdint>
#include <string>

struct ProjektInfo;

// Export format kinds.
enum ExportFormatKind : int32_t
{
    kExportWave = 0,
    kExportMp3 = 1,
    kExportMpeg = 2,
    kExportWindowsMedia = 3,
    kExportRealAudio = 4,
    kExportAiff = 5,
    kExportWave6 = 6,
    kExportOgg = 7,
    kExportDvdStream = 8,
    kExportMp3Surround = 9,
    kExportAac = 10,
    kExportWave11 = 11,
    kExportFlac = 12,
    kExportMxf = 13,
};

// A new writer for the kind (owned by the caller) or null (kinds 4, 6, 8, 11, unknown kinds,
// and the formats still to come). Bit 1 of the flags asks for a codec-preview instance of the
// MP3 and AAC writers, which nothing makes yet: the flags are not used.
VideoExport2* CreateVideoExport(int32_t kind, uint32_t flags);
// Kind 8: `writer` is the DVD stream writer; the path's extension becomes ".VOB". Otherwise the
// input format is stored in the writer and it is opened (kWriterOpenBuffered with `buffered`).
// The result of the writer's Open.
HRESULT InitFormatWriter(VideoExport* writer, const char* path, const WAVEFORMATEX* format, int32_t kind,
                         bool buffered);
const char* GetFormatKindName(int32_t kind);
uint32_t GetFormatKindTextId(int32_t kind);
// The default extension of a kind; the path only picks among alternatives (".aiff", ".aac",
// ".mp4", the MPEG file types).
const char* GetFormatFileExtension(int32_t kind, const char* path);
bool IsRateSupportedByFormat(int32_t kind, int32_t rate);
bool IsEditableFormatKind(int32_t kind);
// The PCM format of a project's audio (nothing without project or record).
void GetProjectWaveFormat(ProjektInfo* projekt, WAVEFORMATEX* format, bool forceMono);
// The ini value "RF64" of section "Export".
bool IsRf64ExportEnabled();
// The texts of the ids joined into one filter ending in "||"; a zero id ends the list (at most
// 20 texts). False when a text is empty.
bool BuildFilterString(std::string& out, const uint32_t* ids);
// Every export type; the fallback text 19407 when one is missing.
void BuildExportFilterString(std::string& out);
bool IsKnownAudioExtension(const char* path);
bool IsMidiFileName(const char* path);
bool IsStereoPairFileName(const char* path);
// The right file of a left one ("_L" -> "_R", ".L" -> ".R", "Left" -> "Right").
bool GetRightChannelFileName(const char* path, char* rightPath);
bool HasCompressedSourceFlag(DWORD flags);
int32_t GetDvdCapacity(int32_t code, int32_t rate);

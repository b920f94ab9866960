// Choosing and creating the reader of a file by its extension, opening it, attaching readers to
// tracks and objects, and the small queries on a track's or a project's reader. Main thread,
// except the queries (any thread holding the track).
#pragma once

#include "formats/AudioReader.h"
#include "model/store/seams/FormatsServices.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Reader kinds, kept with a track's reader in its file record.
constexpr int32_t kReaderWave = 0;   // wave family: PCM, float, ACM-compressed, broadcast wave, RF64, AVI audio
constexpr int32_t kReaderMp3 = 1;
constexpr int32_t kReaderMpeg = 2;
constexpr int32_t kReaderAiff = 5;
constexpr int32_t kReaderSd2 = 6;
constexpr int32_t kReaderOgg = 7;
constexpr int32_t kReaderVideo = 11;
constexpr int32_t kReaderFlac = 12;

// The source-format bits of a reader-backed track and project.
constexpr DWORD kSourceBitMp3 = 0x80000000;
constexpr DWORD kSourceBitMpeg = 0x00800000;
constexpr DWORD kSourceBitAiff = 0x08000000;
constexpr DWORD kSourceBitOgg = 0x02000000;
constexpr DWORD kSourceBitFlac = 0x00200000;
constexpr DWORD kTrackReadThroughReader = 0x20000000;
// The longest file a project takes, in frames.
constexpr int64_t kMaxProjectFrames = 26671680000;

// CheckedFileFormat (model/store/seams/FormatsServices.h): the record of the last checked file
// as a reader reports it; its length is at most kMaxProjectFrames.

// A new reader for the file (owned by the caller) or null; *kind gets the reader kind (also
// when none was made: 0, or 11 for the video branch). The wave family is probed here already.
AudioReader2* CreateAudioReader(const char* path, int32_t* kind, bool ownDecoders, bool alternative);
// The wave reader for ".wav", ".wa0", ".wa1", ".bwf", ".rf64", ".avi"; not probed.
AudioReader2* CreateAudioReader2(const char* path, bool ownDecoders);
HRESULT InitAudioReader(AudioReader2* reader, const char* path, const ReaderOpenOptions* options, uint32_t flags,
                        WorkSimpleCallback* callback);
// Deactivates, closes and destroys the track's reader.
void CloseFormatReader(SampleInfo* track);
// The byte count when the read succeeded, else 0; the buffer is cleared first.
int32_t ReadFormatData(AudioReader2* reader, void* buffer, int64_t frame, int32_t bytes);
// 1 when the track reads through a reader of the file from now on.
int32_t AttachTrackReader(ProjektInfo* projekt, SampleInfo* track, const char* path, const ReaderOpenOptions* options,
                          int32_t adoptLength);
// Opens the track's reader again on the file its file record names (after a rename); 1 when
// attached, 0 without a file record.
int32_t ReopenTrackReader(SampleInfo* track);
// True with an open reader handed out and the record filled; the user is told when no reader
// can open the file.
bool OpenAudioReaderForFile(const char* path, AudioReader2** reader, int32_t* kind, int32_t channel,
                            CheckedFileFormat* record);
// True when a reader reported the file's format into the record (no reader stays open).
bool ProbeFileFormatByReader(const char* path, uint64_t flags, CheckedFileFormat* record);
// Private readers of objects of compressed sources that overlap inside the range.
void PrepareObjectReaders(ProjektInfo* projekt, PlayListEntry* object, int64_t rangeStart, int64_t rangeEnd);
void AttachObjectReader(PlayListEntry* object);
// 1 when the file could be created; *rf64Reserve 1 when it got the RF64 reserve.
int32_t CreateEmptyWaveFile(const char* path, int32_t bits, int32_t channels, int32_t rate, int32_t* rf64Reserve);
// 1 when the file opens as an AVI file with an audio stream.
int32_t HasAviAudioStream(const char* path);

// The stream counts of a media file, asked of the companion process (its libavformat): valid 1,
// video and audio stream counts, the duration in 90 kHz ticks (clamped) and in full; all zero
// when the file is unknown or the companion cannot be reached.
struct MediaStreamInfo
{
    int32_t valid;
    int32_t videoStreams;
    int32_t audioStreams;
    int32_t ticks90k;
    int64_t duration90k;
};
MediaStreamInfo ProbeMediaStreams(const char* path);
// The audio of a raw AAC (ADTS) file from the companion process: *format gets the 16-byte wave
// format record (tag 0xFF, channels, rate, average bytes per second), *length the sample frames.
// The companion's answer code (non-zero: known); without the companion 0 and *length -1.
int32_t ReadAdtsAudioInfo(const char* path, uint8_t format[16], int64_t* length);

// ---- queries (0 without project, track or reader) ----------------------------------------------
AudioReader2* GetFirstTrackAudioReader(ProjektInfo* projekt);
int32_t GetFirstTrackExtensionWord(ProjektInfo* projekt);
int32_t GetFirstTrackReaderBitrate(ProjektInfo* projekt);
bool IsFirstTrackReaderReadOnly(ProjektInfo* projekt);
bool IsFirstTrackReaderUncompressed(ProjektInfo* projekt);
// The reader's format flags (AFI_FLAG_*); 0 without a reader or when it reports no format.
uint32_t GetReaderFormatFlags(const AudioReader* reader);
bool IsReaderReadOnly(AudioReader2* reader);
bool IsReaderDirectPcm(AudioReader2* reader);
bool IsReaderStereoPair(AudioReader2* reader);
bool IsReaderMemoryDecoded(SampleInfo* track);
bool IsTrack24BitPcm(SampleInfo* track);
bool IsFirstTrack24BitPcm(ProjektInfo* projekt);
// The reader of a track's file record (every reader is an AudioReader2).
AudioReader2* TrackReader(SampleInfo* track);

// Broadcast-wave metadata of sample files: the "bext" chunk with its coding history (the image
// every sample keeps in its file record), the program's defaults for new samples, the USID form
// of the originator reference, and copying the metadata to derived projects; the chunks written
// when a sample file's header is saved ("axml" with the ISRC, "levl" peak envelope, "bext",
// "cont" of split files); and reading them back with the chunks behind the audio data.
//
// Main thread (or the thread that saves the file); the chunk routines of a sample hold the
// page-access lock while they run.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>
#include <ctime>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct SiExtension;
struct ChunkAppender;

constexpr int32_t kBextImageBytes = 602;
// Offsets in the bext image.
constexpr int32_t kBextDescription = 0;
constexpr int32_t kBextOriginator = 256;
constexpr int32_t kBextOriginatorReference = 288;
constexpr int32_t kBextDate = 320;
constexpr int32_t kBextTime = 330;
constexpr int32_t kBextTimeReference = 338;
constexpr int32_t kBextVersion = 346;
constexpr int32_t kBextUmid = 348;
constexpr int32_t kBextLoudness = 412; // five signed 16-bit fields
// The sample's "carries broadcast metadata" bit (si_ProcFlags).
constexpr DWORD kSampleHasBext = 0x1;

// ---- the bext chunk -----------------------------------------------------------------------------

// The program's defaults for new samples (Description, Originator, OriginatorReference, UMID).
BYTE* BroadcastDefaults();
// Reads them from section "Special" of the program's profile (start-up) and writes back the
// ones that changed (exit).
void LoadBroadcastDefaults();
void SaveBroadcastDefaults();

// Appends a coding-history line (the given one, or the program's line for the project's format)
// to the project's first track and marks it as carrying broadcast metadata.
void BuildBextCodingHistory(ProjektInfo* projekt, const char* line);
// The bext image of a new sample from the defaults and the project's creation time (or now).
void InitBextDefaults(ProjektInfo* projekt, SampleInfo* sample);
// The serial, time and random parts of a USID in OriginatorReference (positions 5 to 31).
void BuildUsid(BYTE* image, const std::tm* time);
// Carries the broadcast metadata of a project over to one derived from it.
void FillBextChunk(ProjektInfo* source, ProjektInfo* destination);
// 1 when an existing bext chunk was large enough and was overwritten; 0 otherwise (a chunk too
// small became "JUNK"; the caller appends a new one).
int32_t WriteBextChunkMmio(ProjektInfo* projekt, SiExtension* record, HMMIO file);
int32_t WriteBextChunkFile(ProjektInfo* projekt, SiExtension* record, HANDLE file);
// Completes the image (date and time when unset, TimeReference from the project's time stamp
// when 0, version 2) and writes the chunk data at the current position.
int32_t WriteBextBodyMmio(ProjektInfo* projekt, SiExtension* record, HMMIO file);
int32_t WriteBextBodyFile(ProjektInfo* projekt, SiExtension* record, HANDLE file);
// The bext of a bounced file, appended with the appender. 1 when written.
int32_t FillBextDateTime(SampleInfo* sample, ChunkAppender* appender, int64_t timeReference);
// 1 when exactly 602 bytes of the file's bext chunk came into the buffer.
int32_t ReadBextChunkMmio(HMMIO file, BYTE* buffer);
int32_t ReadBextChunkFile(HANDLE file, BYTE* buffer);
// 1 for a broadcast wave whose bext chunk has a non-zero loudness field.
int32_t HasBextLoudness(const char* path);

// ---- chunks written when a sample file is saved --------------------------------------------------

// Brings the broadcast chunks of the sample's file up to date: loudness, axml (ISRC) and levl
// into the sample's trailing-chunk buffer, bext into the file (through `mmioFile`, or the plain
// file in plain-file mode), cont for a part of a split set. 1 when the bext (and cont) step
// succeeded. Without project the sample's own; bextOnly skips loudness, axml, levl and cont.
int32_t WriteEbuCoreXml(ProjektInfo* projekt, SampleInfo* sample, HMMIO mmioFile, int32_t bextOnly, int32_t partIndex,
                        HANDLE plainFile);
int32_t WriteEbuCoreXmlForProject(ProjektInfo* projekt, HMMIO mmioFile, int32_t bextOnly);
// The axml and levl chunks of the sample's trailing-chunk buffer written at the current position
// (a writer of another file than the sample's own takes them along). 1 when written whole.
int32_t WriteTrailingMetadataChunks(const SampleInfo* sample, HMMIO mmioFile, HANDLE plainFile);
// 1 when an existing axml chunk of at least `length` bytes received the text; other axml chunks
// met become "JUNK".
int32_t ReplaceAxmlChunkMmio(ProjektInfo* projekt, SiExtension* record, HMMIO file, DWORD length, const char* xml);
int32_t ReplaceAxmlChunkFile(ProjektInfo* projekt, SiExtension* record, HANDLE file, DWORD length, const char* xml);
// The EBUCore text of an ISRC (12 characters A-Z, 0-9; separators "-" are dropped), or empty
// when the ISRC is not of that form.
std::string BuildIsrcXml(const char* isrc);

// ---- reading --------------------------------------------------------------------------------------

// The bext image and coding history, the ISRC of an axml chunk and (when asked) the levl peak
// envelope of the sample's file into its record. 1 when a bext chunk was read.
int32_t ReadBroadcastChunks(ProjektInfo* projekt, SampleInfo* sample, HMMIO mmioFile);
void ReadPeakEnvelopeChunk(ProjektInfo* projekt, SampleInfo* sample, HMMIO mmioFile, HANDLE file, int64_t length);
// The chunks behind the audio data, kept as bytes so that a save writes them again. 0 without
// file record (or, in multimedia mode, without file or "WAVE" form).
int32_t ReadTrailingChunks(SampleInfo* sample, HMMIO mmioFile);
// Each channel of the destination wave project gets a copy of the source channel's buffer.
void CopyTrailingChunks(ProjektInfo* source, ProjektInfo* destination);
// Reads the first 760 bytes of the project file's cont chunk (split sets are not rebuilt from it).
int32_t ReadContChunk(ProjektInfo* projekt);

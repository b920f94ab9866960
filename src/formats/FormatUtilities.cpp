#include "formats/FormatUtilities.h"

#include "formats/ReaderDispatch.h"
#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "dsp/DitherConvert.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/RiffAccess.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace formatutilities_detail
{
constexpr DWORD kIdMp3t = mmioFOURCC('m', 'p', '3', 't');
constexpr int32_t kTableMemType = 12;
constexpr size_t kRecentLimit = 16;
constexpr size_t kLastLimit = 4;

std::mutex g_folderMutex;
std::vector<std::string> g_recent;
std::vector<std::string> g_last;

SampleInfo* FirstTrack(ProjektInfo* projekt)
{
    return projekt && projekt->pi_Kind == PI_KIND_WAVE ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

// The size and last-write time of a sample file (both 0 when it cannot be opened).
void FileFacts(const char* path, int64_t* size, uint64_t* time)
{
    *size = 0;
    *time = 0;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FILETIME written{};
    *size = std::max<int64_t>(GetFileSize64(h), 0);
    if (GetFileTime(h, nullptr, nullptr, &written))
        *time = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    CloseHandle(h);
}

bool IsBlank(char c) { return c == ' '; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}
} // namespace formatutilities_detail

namespace fud = formatutilities_detail;

// ---- frame index cache --------------------------------------------------------------------------

bool HasFrameIndexTable(ProjektInfo* projekt)
{
    SampleInfo* first = fud::FirstTrack(projekt);
    AudioReader2* reader = TrackReader(first);
    const int32_t kind = reader ? static_cast<int32_t>(first->si_Extension->ext_ReaderType) : -1;
    AudioFormatInfo info{};
    return (kind == kReaderMp3 || kind == kReaderMpeg) && reader->GetFormat(&info, 0) == S_OK
           && info.attachedKind == AFI_DATA_FRAME_INDEX && info.attachedData;
}

int32_t WriteFrameIndexChunk(ProjektInfo* projekt, HMMIO projectFile, const char*)
{
    SampleInfo* first = fud::FirstTrack(projekt);
    AudioReader2* reader = TrackReader(first);
    const int32_t kind = reader ? static_cast<int32_t>(first->si_Extension->ext_ReaderType) : -1;
    AudioFormatInfo info{};
    if ((kind != kReaderMp3 && kind != kReaderMpeg) || reader->GetFormat(&info, 0) != S_OK || !info.attachedData
        || info.attachedSize == 0)
        return 1;
    BYTE header[kFrameIndexHeaderBytes] = {};
    int64_t size = 0;
    uint64_t time = 0;
    fud::FileFacts(first->si_Extension->ext_FileName, &size, &time);
    std::memcpy(header, &info.attachedKind, 4);
    std::memcpy(header + 4, &info.attachedSize, 4);
    std::memcpy(header + 8, &size, 8);
    std::memcpy(header + 16, &time, 8);
    MMCKINFO chunk{};
    chunk.ckid = fud::kIdMp3t;
    if (mmioCreateChunk(projectFile, &chunk, 0) != MMSYSERR_NOERROR)
        return 0;
    const bool written = mmioWrite(projectFile, reinterpret_cast<const char*>(header), sizeof header) == sizeof header
                         && mmioWrite(projectFile, static_cast<const char*>(info.attachedData),
                                      static_cast<LONG>(info.attachedSize))
                                == static_cast<LONG>(info.attachedSize);
    return mmioAscend(projectFile, &chunk, 0) == MMSYSERR_NOERROR && written ? 1 : 0;
}

int32_t ReloadTrackReaderFromProject(ProjektInfo* projekt, HMMIO projectFile, int64_t length, const char*)
{
    SampleInfo* first = fud::FirstTrack(projekt);
    if (!first || !first->si_Extension)
        return 0;
    if (first->si_Extension->ext_Reader)
        return 1;
    const char* path = first->si_Extension->ext_FileName;
    BYTE header[kFrameIndexHeaderBytes] = {};
    const LONG headerBytes = static_cast<LONG>(std::clamp<int64_t>(length, 0, kFrameIndexHeaderBytes));
    const bool haveHeader = projectFile && mmioRead(projectFile, reinterpret_cast<HPSTR>(header), headerBytes) == headerBytes
                            && headerBytes == static_cast<LONG>(kFrameIndexHeaderBytes);
    uint32_t kind = 0, tableSize = 0;
    int64_t storedSize = 0;
    uint64_t storedTime = 0;
    std::memcpy(&kind, header, 4);
    std::memcpy(&tableSize, header + 4, 4);
    std::memcpy(&storedSize, header + 8, 8);
    std::memcpy(&storedTime, header + 16, 8);
    int64_t size = 0;
    uint64_t time = 0;
    fud::FileFacts(path, &size, &time);
    // A table of another file (a different size, or the same size written at another time) is
    // not used: the reader indexes the file itself.
    const bool sameFile = haveHeader && size != 0 && size == storedSize && (storedTime == 0 || time == storedTime);
    // One entry per frame of a file the reader can open: far below 1 GiB of entries.
    const bool whole = tableSize >= 4 && tableSize % 4 == 0 && tableSize <= (1u << 30)
                       && length - kFrameIndexHeaderBytes >= tableSize;
    if (!sameFile || !whole)
        return AttachTrackReader(projekt, first, path, nullptr, 0);
    auto* table = static_cast<uint32_t*>(MyGlobalAllocMemPtr(static_cast<int32_t>(tableSize), fud::kTableMemType));
    if (!table)
        return AttachTrackReader(projekt, first, path, nullptr, 0);
    int32_t result = 0;
    bool valid = mmioRead(projectFile, reinterpret_cast<HPSTR>(table), static_cast<LONG>(tableSize)) == static_cast<LONG>(tableSize);
    // Entries are frame offsets of the file: ascending and inside it.
    for (uint32_t i = 0; valid && i < tableSize / 4; ++i)
        valid = table[i] < static_cast<uint64_t>(size) && (i == 0 || table[i] > table[i - 1]);
    if (valid)
    {
        ReaderOpenOptions options{kind, static_cast<int32_t>(tableSize), table};
        result = AttachTrackReader(projekt, first, path, &options, 1);
    }
    else
        result = AttachTrackReader(projekt, first, path, nullptr, 0);
    MyGlobalFreeMemPtr(table, static_cast<int32_t>(tableSize), fud::kTableMemType);
    return result;
}

// ---- peaks ------------------------------------------------------------------------------------------

int32_t GetPeak16(const int16_t* samples, int32_t frames, int16_t* maximum, int16_t* minimum)
{
    int32_t mx = -32768, mn = 32767;
    for (int32_t i = 0; samples && i < frames; ++i)
    {
        mx = std::max<int32_t>(mx, samples[2 * i]);
        mn = std::min<int32_t>(mn, samples[2 * i]);
    }
    if (maximum)
        *maximum = static_cast<int16_t>(mx);
    if (minimum)
        *minimum = static_cast<int16_t>(mn);
    return mn == -32768 ? 32767 : std::max(mx, -mn);
}

float GetPeakFloat(const float* samples, int32_t frames, float* maximum, float* minimum)
{
    float mx = -1.0f, mn = 1.0f;
    for (int32_t i = 0; samples && i < frames; ++i)
    {
        mx = std::max(mx, samples[2 * i]);
        mn = std::min(mn, samples[2 * i]);
    }
    if (maximum)
        *maximum = mx;
    if (minimum)
        *minimum = mn;
    return std::max(mx, -mn);
}

namespace
{
// One entry (left max, left min, right max, right min) per 256 interleaved stereo values.
template <typename T, typename Peak>
int32_t BuildStereoPeaks(const T* samples, void* entries, int32_t values, Peak peak)
{
    auto* out = static_cast<T*>(entries);
    int32_t written = 0;
    for (int32_t at = 0; samples && out && at < values; at += 256)
    {
        const int32_t frames = std::min(256, values - at) / 2;
        peak(samples + at, frames, &out[0], &out[1]);
        peak(samples + at + 1, frames, &out[2], &out[3]);
        out += 4;
        written += static_cast<int32_t>(4 * sizeof(T));
    }
    return written;
}
} // namespace

int32_t BuildPeaks16(const int16_t* samples, void* entries, int32_t values)
{
    return BuildStereoPeaks(samples, entries, values, GetPeak16);
}

int32_t BuildPeaksFloat(const float* samples, void* entries, int32_t values)
{
    return BuildStereoPeaks(samples, entries, values, GetPeakFloat);
}

// ---- bounce blocks ----------------------------------------------------------------------------------

int32_t WriteBlockWithSplits(VideoExport* writer, int32_t kind, uint32_t flags, int32_t blockAlign, const float* samples,
                             int64_t bytePosition, int64_t byteCount, BYTE* conversion, halmora::FileDither* dither, CacheWriter* cache)
{
    if (!writer || byteCount <= 0)
        return 1;
    if (blockAlign <= 0 || !samples)
        return 0;
    const int64_t first = bytePosition / blockAlign;
    int64_t frames = byteCount / blockAlign;
    const int32_t channels = std::max<int32_t>(blockAlign / 4, 1); // float frames
    if (kind == kExportDvdStream)
    {
        const void* data = samples;
        if ((flags & 2) && conversion)
        {
            const int64_t count = frames * channels;
            halmora::FileFloatTo24(dither, conversion, samples, static_cast<int32_t>(count));
            for (int64_t i = 0; i < count; ++i)
                std::swap(conversion[3 * i], conversion[3 * i + 2]);
            data = conversion;
        }
        return writer->WriteSamples(kWriterStreamAudio, first, data, static_cast<int32_t>(frames), nullptr, cache) >= 0 ? 1 : 0;
    }
    int64_t at = first;
    const float* p = samples;
    HRESULT last = S_OK;
    // Every split entry inside the block closes the file there and opens the next one.
    for (int32_t entry = 1; entry < writer->splitCount && entry < kMaxWriterSplits; ++entry)
    {
        const int64_t split = writer->splits[entry].firstFrame;
        if (split <= at || split >= first + frames)
            continue;
        const int64_t before = split - at;
        last = writer->WriteSamples(kWriterStreamAudio, at, p, static_cast<int32_t>(before), nullptr, cache);
        writer->Close(nullptr);
        writer->Open(writer->splits[entry].path, 0, 0, &writer->inputFormat, 0);
        p += before * channels;
        at = split;
    }
    const int64_t rest = first + frames - at;
    if (rest > 0)
        last = writer->WriteSamples(kWriterStreamAudio, at, p, static_cast<int32_t>(rest), nullptr, cache);
    return last >= 0 ? 1 : 0;
}

// ---- text scanners ----------------------------------------------------------------------------------

void ReadCueWord(const char** cursor, char* destination, const char* end, size_t capacity, bool stopAtBlank)
{
    if (!cursor || !*cursor || !destination || capacity == 0)
        return;
    const char* p = *cursor;
    while (p < end && fud::IsBlank(*p))
        ++p;
    size_t n = 0;
    while (p < end && n + 1 < capacity && !fud::IsLineEnd(*p) && !(stopAtBlank && fud::IsBlank(*p)))
        destination[n++] = *p++;
    destination[n] = 0;
    *cursor = p;
}

void ReadCueQuoted(const char** cursor, char* destination, const char* end, size_t capacity)
{
    if (!cursor || !*cursor || !destination || capacity == 0)
        return;
    const char* p = *cursor;
    while (p < end && *p != '"' && !fud::IsLineEnd(*p))
        ++p;
    size_t n = 0;
    if (p < end && *p == '"')
    {
        ++p;
        while (p < end && *p != '"' && !fud::IsLineEnd(*p) && n + 1 < capacity)
            destination[n++] = *p++;
    }
    destination[n] = 0;
    *cursor = p;
}

void SkipCueLine(const char** cursor, const char* end)
{
    if (!cursor || !*cursor)
        return;
    const char* p = *cursor;
    if (p < end && *p == '\n')
    {
        *cursor = p + 1;
        return;
    }
    while (p < end && *p != '\n')
        ++p;
    *cursor = p < end ? p + 1 : end;
}

int32_t ExtractFileNameToken(const char* text, int32_t start, char* destination, size_t capacity)
{
    if (!text || !destination || capacity == 0 || start < 0)
        return -1;
    const auto length = static_cast<int32_t>(std::strlen(text));
    if (start >= length)
        return -1;
    const bool anyQuote = std::strchr(text, '"') != nullptr;
    bool quoted = false;
    int32_t i = start;
    while (i < length && (text[i] == ' ' || text[i] == '"'))
    {
        quoted |= text[i] == '"';
        ++i;
    }
    if (i >= length)
        return -1;
    size_t n = 0;
    // Quoted names keep their blanks; without any quote in the text the rest is one name.
    const bool blankEnds = anyQuote && !quoted;
    while (i < length && text[i] != '"' && !(blankEnds && text[i] == ' '))
    {
        if (n + 1 < capacity)
            destination[n++] = text[i];
        ++i;
    }
    destination[n] = 0;
    return i;
}

// ---- folder histories ---------------------------------------------------------------------------------

void AddRecentFolder(const char* path)
{
    if (!path)
        return;
    std::string folder = path;
    const size_t slash = folder.find_last_of('/');
    folder = fud::WithSlash(slash == std::string::npos ? std::string() : folder.substr(0, slash));
    std::lock_guard<std::mutex> lock(fud::g_folderMutex);
    fud::g_recent.erase(std::remove_if(fud::g_recent.begin(), fud::g_recent.end(),
                                  [&folder](const std::string& f) { return strcasecmp(f.c_str(), folder.c_str()) == 0; }),
                   fud::g_recent.end());
    fud::g_recent.insert(fud::g_recent.begin(), folder);
    if (fud::g_recent.size() > fud::kRecentLimit)
        fud::g_recent.resize(fud::kRecentLimit);
}

const std::vector<std::string>& RecentFolders() { return fud::g_recent; }

void AddLastFolder(const char* folder)
{
    if (!folder)
        return;
    std::lock_guard<std::mutex> lock(fud::g_folderMutex);
    if (fud::g_last.size() >= fud::kLastLimit)
        fud::g_last.erase(fud::g_last.begin());
    fud::g_last.push_back(fud::WithSlash(folder));
}

const std::vector<std::string>& LastFolders() { return fud::g_last; }

// ---- sizes ------------------------------------------------------------------------------------------

int64_t GetFileSizeByName(const char* path)
{
    if (!path)
        return -1;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const int64_t size = GetFileSizeByHandle(h);
    CloseHandle(h);
    return size;
}

int64_t GetFileSizeByHandle(HANDLE file) { return GetFileSize64(file); }

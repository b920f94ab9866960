#include "projectio/WaveExport.h"
#include "dsp/DitherConvert.h"

#include "formats/BitResolution.h"
#include "formats/Broadcast.h"
#include "formats/DumpFormat.h"
#include "formats/RiffMetadata.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleOverview.h"
#include "model/store/VPointer.h"
#include "model/store/WaveHeader.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

// Named, not anonymous: the unity build joins this file with others of the library.
namespace wave_export
{
constexpr int64_t kFramesPerBlock = 65536;
constexpr uint64_t kRiffLimit = 0xFFFFFFFFull;

// ---- the project's audio as interleaved native values ------------------------------------------

SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr;
    for (int32_t i = 0; n && i < index; ++i)
        n = GetSucc(n);
    return static_cast<SampleInfo*>(n);
}

// What the project's channels are: the value size, the channel count and whether the two
// channels sit in separate tracks.
struct ChannelLayout
{
    int32_t valueSize = 0;
    int32_t channels = 0;
    bool twoTracks = false;
    int64_t frames = 0;
};

ChannelLayout LayoutOf(ProjektInfo* projekt)
{
    ChannelLayout layout;
    SampleInfo* first = TrackAt(projekt, 0);
    if (!first)
        return layout;
    layout.valueSize = first->si_ValueSize;
    layout.channels = 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        layout.channels += std::max<LONG>(static_cast<SampleInfo*>(n)->si_Channels, 1);
    layout.twoTracks = projekt->pi_Mode >= 2;
    layout.frames = first->si_Length / std::max<LONG>(first->si_Channels, 1);
    if (layout.twoTracks)
        if (SampleInfo* second = TrackAt(projekt, 1))
            layout.frames = std::min<int64_t>(layout.frames, second->si_Length);
    return layout;
}

// Raw bytes of one sample, 8-bit values signed as the pages hold them. The blocks of a memory
// sample are read where they are; a sample with a file goes through a sample pointer, which
// takes a block from the page that holds it (newer than the file) or reads it into one.
class ChannelStream
{
public:
    explicit ChannelStream(SampleInfo* si)
    {
        if (!si || si->si_Length <= 0)
            return;
        left_ = si->si_Length * si->si_ValueSize;
        if (si->si_Flags & SI_MEM_RAM)
            block_ = static_cast<BlockEntry*>(GetHead(&si->si_BlockList));
        else
            vp_ = CreateSamplePointer(si, 0, VP_READ, __FILE__, __LINE__, 0);
    }
    ~ChannelStream()
    {
        if (vp_)
            FreeVPointer(vp_, __FILE__, __LINE__);
    }
    ChannelStream(const ChannelStream&) = delete;
    ChannelStream& operator=(const ChannelStream&) = delete;

    // Bytes copied: fewer than asked only at the end of the data or when a read failed.
    int64_t Read(BYTE* out, int64_t bytes)
    {
        int64_t done = 0;
        while (done < bytes && left_ > 0)
        {
            if (available_ <= 0 && !Refill())
                break;
            const int64_t n = std::min({available_, bytes - done, left_});
            std::memcpy(out + done, data_, static_cast<size_t>(n));
            data_ += n;
            available_ -= n;
            done += n;
            left_ -= n;
        }
        return done;
    }

private:
    bool Refill()
    {
        if (vp_)
        {
            if (vp_->vp_Current >= vp_->vp_Limit && !NextPage(vp_))
                return false;
            data_ = vp_->vp_Current;
            available_ = vp_->vp_Limit - vp_->vp_Current;
            vp_->vp_Current = vp_->vp_Limit;
            return available_ > 0;
        }
        for (; block_; block_ = static_cast<BlockEntry*>(GetSucc(block_)))
        {
            BlockEntry* block = block_;
            if (block->be_Size <= 0)
                continue;
            block_ = static_cast<BlockEntry*>(GetSucc(block));
            if (!block->be_Memory)
                return false;
            data_ = block->be_Memory;
            available_ = block->be_Size;
            return true;
        }
        return false;
    }

    VPointer* vp_ = nullptr;
    BlockEntry* block_ = nullptr;
    const BYTE* data_ = nullptr;
    int64_t available_ = 0;
    int64_t left_ = 0;
};

// Reads blocks of interleaved frames from one interleaved track or from two mono tracks.
class FrameSource
{
public:
    FrameSource(ProjektInfo* projekt, const ChannelLayout& layout)
        : layout_(layout), first_(TrackAt(projekt, 0)), second_(layout.twoTracks ? TrackAt(projekt, 1) : nullptr)
    {
    }

    // Frames read into out (frames x channels values); 0 at the end or on a failed read.
    int64_t Read(BYTE* out, int64_t frames)
    {
        frames = std::min(frames, layout_.frames - done_);
        if (frames <= 0)
            return 0;
        const int32_t size = layout_.valueSize;
        if (!layout_.twoTracks)
        {
            const int64_t bytes = frames * size * layout_.channels;
            if (first_.Read(out, bytes) != bytes)
                return 0;
        }
        else
        {
            left_.resize(static_cast<size_t>(frames * size));
            right_.resize(left_.size());
            if (first_.Read(left_.data(), frames * size) != frames * size ||
                second_.Read(right_.data(), frames * size) != frames * size)
                return 0;
            for (int64_t i = 0; i < frames; ++i)
            {
                std::memcpy(out + (2 * i) * size, left_.data() + i * size, static_cast<size_t>(size));
                std::memcpy(out + (2 * i + 1) * size, right_.data() + i * size, static_cast<size_t>(size));
            }
        }
        done_ += frames;
        return frames;
    }

private:
    ChannelLayout layout_;
    ChannelStream first_;
    ChannelStream second_;
    std::vector<BYTE> left_, right_;
    int64_t done_ = 0;
};

// ---- codes -------------------------------------------------------------------------------------

struct CodeShape
{
    int32_t valueSize;   // of the project's values
    int32_t channels;
    int32_t outBytes;    // per value in the file
};

bool ShapeOfCode(int32_t code, CodeShape* shape)
{
    switch (code)
    {
    case kCodeMono16: case kCodeMono16Swapped: *shape = {2, 1, 2}; return true;
    case kCodeStereo16: case kCodeStereo16Swapped: *shape = {2, 2, 2}; return true;
    case kCodeMono8Signed: case kCodeMono8Unsigned: *shape = {1, 1, 1}; return true;
    case kCodeStereo8Signed: case kCodeStereo8Unsigned: *shape = {1, 2, 1}; return true;
    case kCodeMonoFloat: *shape = {4, 1, 4}; return true;
    case kCodeStereoFloat: *shape = {4, 2, 4}; return true;
    case kCodeMono24: *shape = {4, 1, 3}; return true;
    case kCodeStereo24: *shape = {4, 2, 3}; return true;
    default: return false;
    }
}

// Native values to the code's file bytes, in place where the size stays (out may be in).
void ConvertBlock(int32_t code, const BYTE* in, BYTE* out, int64_t values)
{
    switch (code)
    {
    case kCodeMono16Swapped:
    case kCodeStereo16Swapped:
        for (int64_t i = 0; i < values; ++i)
        {
            const BYTE lo = in[2 * i];
            out[2 * i] = in[2 * i + 1];
            out[2 * i + 1] = lo;
        }
        break;
    case kCodeMono8Unsigned:
    case kCodeStereo8Unsigned:
        // The pages hold signed bytes whatever the file holds: unsigned is the sign bit flipped.
        for (int64_t i = 0; i < values; ++i)
            out[i] = static_cast<BYTE>(in[i] ^ 0x80);
        break;
    case kCodeMono24:
    case kCodeStereo24:
        // The 24-bit converter without a file dither of its own: the selected dither, clipped.
        halmora::FileFloatTo24(nullptr, out, reinterpret_cast<const float*>(in), static_cast<int32_t>(values));
        break;
    default:
        if (out != in)
            std::memcpy(out, in, static_cast<size_t>(values * (code == kCodeMonoFloat || code == kCodeStereoFloat ? 4
                                                                : code == kCodeMono16 || code == kCodeStereo16 ? 2 : 1)));
        break;
    }
}

// ---- the file ----------------------------------------------------------------------------------

bool WriteBytes(HANDLE file, const void* data, int64_t bytes)
{
    const auto* p = static_cast<const BYTE*>(data);
    while (bytes > 0)
    {
        const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(bytes, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr) || written != chunk)
            return false;
        p += chunk;
        bytes -= chunk;
    }
    return true;
}

void Put16(BYTE* p, uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

struct WaveShape
{
    int32_t tag;         // 1 PCM, 3 float
    int32_t channels;
    int32_t rate;
    int32_t bits;        // declared
    int32_t bytes;       // per value
    bool afra;           // the float-to-integer export's "Afra" chunk
    int64_t frames;
};

// A target in the making: written under a temporary name, renamed over the target only when
// everything is in; otherwise deleted.
class PendingFile
{
public:
    explicit PendingFile(const char* target) : target_(target), temp_(std::string(target) + ".part")
    {
        handle_ = CreateFileA(temp_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    }
    ~PendingFile() { Abandon(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    HANDLE Handle() const { return handle_; }
    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

    bool Commit()
    {
        if (!Ok())
            return false;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        if (!MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        {
            DeleteFileA(temp_.c_str());
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    void Abandon()
    {
        if (Ok())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        if (!committed_)
            DeleteFileA(temp_.c_str());
    }

    std::string target_;
    std::string temp_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

// 1 when the data fits the form the target can hold: up to 4 GiB as RIFF, beyond that only as
// RF64, which a volume without RF64 (a FAT drive, or the setting "NoRF64") cannot take.
bool SizeFitsTarget(const char* target, uint64_t dataBytes, bool* rf64Reserve)
{
    *rf64Reserve = IsRf64CapableVolume(target) != 0;
    if (*rf64Reserve || dataBytes + 1024 <= kRiffLimit)
        return true;
    char text[MAX_PATH + 160];
    std::snprintf(text, sizeof text,
                  "%s\n\nThe file would be larger than 4 GB, and this drive cannot hold RF64 files.\n"
                  "Nothing was exported.",
                  target);
    MessageBoxText(text, 0);
    return false;
}

bool WriteWaveHead(HANDLE file, const WaveShape& shape, bool rf64Reserve)
{
    if (rf64Reserve)
    {
        if (!WriteWaveFileHeader(file))
            return false;
    }
    else
    {
        BYTE riff[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        if (!WriteBytes(file, riff, sizeof riff))
            return false;
    }
    BYTE fmt[8 + 16];
    std::memcpy(fmt, "fmt ", 4);
    Put32(fmt + 4, 16);
    Put16(fmt + 8, static_cast<uint32_t>(shape.tag));
    Put16(fmt + 10, static_cast<uint32_t>(shape.channels));
    Put32(fmt + 12, static_cast<uint32_t>(shape.rate));
    Put32(fmt + 16, static_cast<uint32_t>(shape.rate * shape.channels * shape.bytes));
    Put16(fmt + 20, static_cast<uint32_t>(shape.channels * shape.bytes));
    Put16(fmt + 22, static_cast<uint32_t>(shape.bits));
    if (!WriteBytes(file, fmt, sizeof fmt))
        return false;
    const uint64_t dataBytes = static_cast<uint64_t>(shape.frames) * shape.channels * shape.bytes;
    if (shape.afra)
    {
        BYTE afra[8 + 12] = {};
        std::memcpy(afra, "Afra", 4);
        Put32(afra + 4, 12);
        Put32(afra + 8, 0x00060005u);
        // The chunk's count is 32 bits; a longer file (RF64) holds it saturated.
        Put32(afra + 12, static_cast<uint32_t>(std::min<uint64_t>(dataBytes, kRiffLimit)));
        if (!WriteBytes(file, afra, sizeof afra))
            return false;
    }
    BYTE data[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    return WriteBytes(file, data, sizeof data);
}

// The marker chunks behind the audio and, when the first channel is a broadcast wave, its bext
// (with the axml and levl it keeps); then the sizes (RF64 past the limit).
bool WriteWaveTail(HANDLE file, ProjektInfo* projekt, const char* path, const WaveShape& shape)
{
    const int64_t dataBytes = shape.frames * shape.channels * shape.bytes;
    const int64_t end = GetFilePosition64(file);
    if (end < 0)
        return false;
    if (end & 1)
    {
        const BYTE pad = 0;
        if (!WriteBytes(file, &pad, 1))
            return false;
    }
    // The sizes first, so that the chunk walks below find a consistent form.
    // The update leaves the position inside the header: the chunks go behind the data.
    if (!UpdateRf64Header(file, shape.frames, dataBytes, 0) || !SeekFile64(file, GetFileSize64(file)) ||
        !ExportRiffChunks64(projekt, file, path, kRiffChunksAll))
        return false;
    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    if (first && first->si_Extension && (first->si_ProcFlags & SIP_BROADCAST))
    {
        const int64_t at = GetFileSize64(file);
        if (at < 0 || !SeekFile64(file, at))
            return false;
        RiffChunkWalker walker;
        walker.Init();
        if (!walker.Attach(file) || !walker.valid || !SeekFile64(file, at) || !walker.CreateChunk(0x74786562 /* bext */) ||
            !WriteBextBodyFile(projekt, first->si_Extension, file) || !walker.CloseChunk(1))
            return false;
        if (!SeekFile64(file, GetFileSize64(file)) || !WriteTrailingMetadataChunks(first, nullptr, file))
            return false;
    }
    return UpdateRf64Header(file, shape.frames, dataBytes, 0) != 0;
}

struct Progress
{
    Progress(int64_t frames)
    {
        if (const auto& app = halmora::seams::App(); app.beginStatusProgress)
            app.beginStatusProgress(0, frames, GetProgramText(21318, "Saving"));
    }
    ~Progress() { halmora::seams::App().closeStatusProgress(); }
    void At(int64_t frames) { halmora::seams::App().setStatusProgress(frames, true); }
};

void Tell(UINT id, const char* fallback) { MessageBoxText(GetProgramText(id, fallback), 0); }

bool SamePath(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    const std::string ca = std::filesystem::weakly_canonical(a, ec).string();
    const std::string cb = std::filesystem::weakly_canonical(b, ec).string();
    // Names compare without regard to case, as the program's file names do.
    return strcasecmp(ca.c_str(), cb.c_str()) == 0;
}

std::string OwnFileOf(const ProjektInfo* projekt)
{
    if (!projekt->pi_Name[0])
        return {};
    char path[MAX_PATH];
    JoinPath(projekt->pi_Folder, projekt->pi_Name, path);
    return path;
}

bool IsOpenProjectFileIn(const CountedList& list, const std::string& path)
{
    for (ListNode* n = GetHead(&list.cl_List); n; n = GetSucc(n))
    {
        auto* projekt = static_cast<ProjektInfo*>(n);
        if (SamePath(OwnFileOf(projekt), path))
            return true;
        for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        {
            const auto* track = static_cast<SampleInfo*>(t);
            if (track->si_Extension && SamePath(track->si_Extension->ext_FileName, path))
                return true;
        }
    }
    return false;
}

// ---- the target questions ----------------------------------------------------------------------

std::string g_lastExportFolder; // main thread

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string UniqueName(const std::string& folder, const std::string& title, const char* extension)
{
    std::string name = title + extension;
    for (int32_t n = 1; n < 1000 && std::filesystem::exists(folder + name); ++n)
    {
        char numbered[MAX_PATH];
        std::snprintf(numbered, sizeof numbered, "%s_%02d%s", title.c_str(), n, extension);
        name = numbered;
    }
    return name;
}

std::string TitleOf(const char* name)
{
    std::string title = name ? name : "";
    const size_t slash = title.find_last_of('/');
    if (slash != std::string::npos)
        title.erase(0, slash + 1);
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        title.resize(dot);
    return title.empty() ? std::string("Export") : title;
}

enum class TargetChoice
{
    Chosen,
    Cancelled, // the file dialog was closed
    Refused,   // the overwrite question was answered "Cancel"
};

// Asks for the target until it is neither the project's own file nor that of an open
// project; an existing file must be confirmed.
TargetChoice AskTarget(ProjektInfo* projekt, uint32_t pathId, const std::string& title, const char* extension,
                       const char* filter, std::string* chosen)
{
    std::string folder = g_lastExportFolder;
    if (folder.empty())
    {
        char buffer[MAX_PATH] = {};
        GetProgramPath(pathId, buffer, MAX_PATH, projekt);
        folder = buffer;
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (;;)
    {
        char folderBuffer[MAX_PATH];
        char nameBuffer[MAX_PATH];
        char result[MAX_PATH] = {};
        std::snprintf(folderBuffer, sizeof folderBuffer, "%s", folder.c_str());
        std::snprintf(nameBuffer, sizeof nameBuffer, "%s", UniqueName(folder, title, extension).c_str());
        if (!FileRequester(21276, folderBuffer, nameBuffer, filter, kFileRequestSave, nullptr, result, nullptr,
                           nullptr) ||
            !result[0])
            return TargetChoice::Cancelled;
        const std::string path = result;
        if (SamePath(path, OwnFileOf(projekt)) || IsOpenProjectFile(path.c_str()))
        {
            Tell(1566, "Can't export a wave file as HD-project with the same path and file name! \n"
                       "Please select another file name!");
            folder = FolderOf(path);
            continue;
        }
        if (std::filesystem::exists(path))
        {
            std::string text = GetProgramText(607, "The project\n%s\nalready exists!");
            if (const size_t at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, path);
            if (!ShowMessageDialogText(text.c_str(), GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"),
                                       nullptr, 0, nullptr))
                return TargetChoice::Refused;
        }
        g_lastExportFolder = FolderOf(path);
        *chosen = path;
        return TargetChoice::Chosen;
    }
}

// The ".HDP" and ".H0" companions an earlier file of the target's name left behind.
void DeleteStaleCompanions(const std::string& target)
{
    for (const char* extension : {".HDP", ".H0"})
    {
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", target.c_str());
        SetFileExtension(path, extension, 1);
        if (path[0] && !IsOpenProjectFile(path))
            DeleteFileA(path);
    }
}

// A target a caller names is checked like a chosen one, without questions.
bool TargetAllowed(ProjektInfo* projekt, const char* target)
{
    if (!target || !target[0])
        return false;
    if (SamePath(target, OwnFileOf(projekt)) || IsOpenProjectFile(target))
    {
        Tell(1566, "Can't export a wave file as HD-project with the same path and file name! \n"
                   "Please select another file name!");
        return false;
    }
    return true;
}

bool CheckWidthAndChannels(ProjektInfo* projekt, bool allowFloat, bool allow8And16, bool oneTrackOnly)
{
    const ChannelLayout layout = LayoutOf(projekt);
    const bool widthOk = (allow8And16 && (layout.valueSize == 1 || layout.valueSize == 2)) ||
                         (allowFloat && layout.valueSize == 4);
    if (!widthOk)
    {
        Tell(21219, "Export only allowed with 8 or 16-bit projects");
        return false;
    }
    if (layout.channels < 1 || layout.channels > 2 || (oneTrackOnly && projekt->pi_Mode != 1))
    {
        Tell(21220, "Export only allowed with Mono or Stereo projects");
        return false;
    }
    return true;
}

bool IsWaveProjekt(ProjektInfo* projekt) { return projekt && projekt->pi_Kind == PI_KIND_WAVE && projekt->pi_Length > 0; }

// The project's data from memory and files alike: modified pages go to their files first.
void FlushPages(ProjektInfo* projekt) { WriteAllPagesForProjekt(projekt); }
} // namespace wave_export

bool IsOpenProjectFile(const char* path)
{
    using namespace wave_export;
    if (!path || !path[0] || !g_ProjectStore)
        return false;
    return IsOpenProjectFileIn(g_ProjectStore->sb_Projekts, path) || IsOpenProjectFileIn(g_ProjectStore->sb_PLProjekts, path);
}

int32_t WaveExportCode(ProjektInfo* projekt, int32_t use24)
{
    using namespace wave_export;
    const ChannelLayout layout = LayoutOf(projekt);
    const bool stereo = layout.channels == 2;
    switch (layout.valueSize)
    {
    case 1: return stereo ? kCodeStereo8Unsigned : kCodeMono8Unsigned;
    case 2: return stereo ? kCodeStereo16 : kCodeMono16;
    case 4:
        if (use24)
            return stereo ? kCodeStereo24 : kCodeMono24;
        return stereo ? kCodeStereoFloat : kCodeMonoFloat;
    default: return 0;
    }
}

int32_t WriteSampleDataByCode(ProjektInfo* projekt, HANDLE file, int32_t code, const char* /*path*/)
{
    using namespace wave_export;
    CodeShape shape{};
    if (!ShapeOfCode(code, &shape))
    {
        MessageBoxText("NOT YET IMPLEMENTED", 0);
        return 0;
    }
    const ChannelLayout layout = LayoutOf(projekt);
    if (layout.valueSize != shape.valueSize || layout.channels != shape.channels)
        return 0;
    // The files hold every change before their blocks are read.
    FlushPages(projekt);
    FrameSource source(projekt, layout);
    const int64_t valuesPerBlock = kFramesPerBlock * shape.channels;
    std::vector<BYTE> in(static_cast<size_t>(valuesPerBlock * shape.valueSize));
    std::vector<BYTE> out(shape.outBytes == shape.valueSize ? 0 : static_cast<size_t>(valuesPerBlock * shape.outBytes));
    Progress progress(layout.frames);
    int64_t written = 0;
    while (written < layout.frames)
    {
        const int64_t frames = source.Read(in.data(), kFramesPerBlock);
        if (frames <= 0 || !SampleContinueFlag())
            return 0;
        BYTE* target = out.empty() ? in.data() : out.data();
        ConvertBlock(code, in.data(), target, frames * shape.channels);
        if (!WriteBytes(file, target, frames * shape.channels * shape.outBytes))
            return 0;
        written += frames;
        progress.At(written);
    }
    return 1;
}

int32_t WriteWaveProjektWave(const char* target, ProjektInfo* projekt, int32_t use24)
{
    using namespace wave_export;
    if (!IsWaveProjekt(projekt) || !target || !target[0])
        return 0;
    const int32_t code = WaveExportCode(projekt, use24);
    CodeShape shape{};
    if (!ShapeOfCode(code, &shape))
        return 0;
    const ChannelLayout layout = LayoutOf(projekt);
    const WaveShape wave{shape.valueSize == 4 && !use24 ? 3 : 1,
                         shape.channels,
                         projekt->pi_SampleRate,
                         shape.outBytes * 8,
                         shape.outBytes,
                         false,
                         layout.frames};
    bool reserve = true;
    if (!SizeFitsTarget(target, static_cast<uint64_t>(layout.frames) * wave.channels * wave.bytes, &reserve))
        return 0;
    PendingFile file(target);
    if (!file.Ok() || !WriteWaveHead(file.Handle(), wave, reserve) ||
        !WriteSampleDataByCode(projekt, file.Handle(), code, target) ||
        !WriteWaveTail(file.Handle(), projekt, target, wave))
        return 0;
    return file.Commit() ? 1 : 0;
}

int32_t WriteFloatProjektAsInteger(const char* target, ProjektInfo* projekt, int32_t channels, int32_t bits)
{
    using namespace wave_export;
    if (!IsWaveProjekt(projekt) || !target || !target[0] || (bits != 16 && bits != 20 && bits != 24))
        return 0;
    const ChannelLayout layout = LayoutOf(projekt);
    if (layout.valueSize != 4 || layout.channels != channels || channels < 1 || channels > 2)
        return 0;
    const int32_t bytes = bits == 16 ? 2 : 3;
    const WaveShape wave{1, channels, projekt->pi_SampleRate, bits, bytes, true, layout.frames};
    bool reserve = true;
    if (!SizeFitsTarget(target, static_cast<uint64_t>(layout.frames) * channels * bytes, &reserve))
        return 0;

    FlushPages(projekt);
    // A peak beyond full scale brings the whole project down to it before the conversion.
    float peak = 0.0f;
    {
        FrameSource scan(projekt, layout);
        std::vector<float> block(static_cast<size_t>(kFramesPerBlock * channels));
        for (int64_t n; (n = scan.Read(reinterpret_cast<BYTE*>(block.data()), kFramesPerBlock)) > 0;)
        {
            float maximum = 0.0f, minimum = 0.0f;
            PeakOfFloats(block.data(), n * channels, &maximum, &minimum);
            peak = std::max({peak, maximum, -minimum});
        }
    }
    const float gain = peak > 1.0f ? 1.0f / peak : 1.0f;

    PendingFile file(target);
    if (!file.Ok() || !WriteWaveHead(file.Handle(), wave, reserve))
        return 0;
    const std::unique_ptr<halmora::FileDither> dither =
        halmora::MakeFileDither(bits, projekt->pi_SampleRate, channels);

    FrameSource source(projekt, layout);
    std::vector<float> in(static_cast<size_t>(kFramesPerBlock * channels));
    std::vector<BYTE> out(static_cast<size_t>(kFramesPerBlock * channels * bytes));
    Progress progress(layout.frames);
    int64_t written = 0;
    while (written < layout.frames)
    {
        const int64_t frames = source.Read(reinterpret_cast<BYTE*>(in.data()), kFramesPerBlock);
        if (frames <= 0 || !SampleContinueFlag())
            return 0;
        const int64_t values = frames * channels;
        if (gain != 1.0f)
            for (int64_t i = 0; i < values; ++i)
                in[static_cast<size_t>(i)] *= gain;
        if (bits == 16)
            halmora::FileFloatTo16(dither.get(), reinterpret_cast<int16_t*>(out.data()), in.data(), static_cast<int32_t>(values));
        else
        {
            halmora::FileFloatTo24(dither.get(), out.data(), in.data(), static_cast<int32_t>(values));
            if (bits == 20)
                // 20 significant bits in the 3 bytes: rounded to the 20-bit grid.
                for (int64_t i = 0; i < values; ++i)
                {
                    BYTE* p = out.data() + 3 * i;
                    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                                     static_cast<uint32_t>(p[2]) << 24) >> 8;
                    v = std::min((v + 8) >> 4, (1 << 19) - 1) << 4;
                    p[0] = static_cast<BYTE>(v);
                    p[1] = static_cast<BYTE>(v >> 8);
                    p[2] = static_cast<BYTE>(v >> 16);
                }
        }
        if (!WriteBytes(file.Handle(), out.data(), values * bytes))
            return 0;
        written += frames;
        progress.At(written);
    }
    if (!WriteWaveTail(file.Handle(), projekt, target, wave))
        return 0;
    return file.Commit() ? 1 : 0;
}

int32_t ExportWaveProjektAsWave(ProjektInfo* projekt, const char* target, const char* name)
{
    using namespace wave_export;
    if (!IsWaveProjekt(projekt) || !CheckWidthAndChannels(projekt, true, true, false))
        return 0;
    std::string path;
    if (target && target[0])
    {
        if (!TargetAllowed(projekt, target))
            return 0;
        path = target;
    }
    else
    {
        switch (AskTarget(projekt, 3, TitleOf(name && name[0] ? name : projekt->pi_Name), ".wav",
                          GetProgramText(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||"), &path))
        {
        case TargetChoice::Cancelled: return 1;
        case TargetChoice::Refused: return 0;
        case TargetChoice::Chosen: break;
        }
    }
    bool isFloat = false;
    const bool use24 = LayoutOf(projekt).valueSize == 4 && GetProjectBitResolution(projekt, &isFloat) == 24;
    FlushPages(projekt);
    if (!WriteWaveProjektWave(path.c_str(), projekt, use24 ? 1 : 0))
        return 0;
    DeleteStaleCompanions(path);
    return 1;
}

int32_t ExportFloatProjektAsInteger(ProjektInfo* projekt, int32_t bits, const char* name)
{
    using namespace wave_export;
    if (!IsWaveProjekt(projekt) || (bits != 16 && bits != 20 && bits != 24) ||
        !CheckWidthAndChannels(projekt, true, false, true))
        return 0;
    char title[MAX_PATH];
    std::snprintf(title, sizeof title, "%s%d", TitleOf(name && name[0] ? name : projekt->pi_Name).c_str(), bits);
    std::string path;
    switch (AskTarget(projekt, 5, title, ".wav", GetProgramText(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||"),
                      &path))
    {
    case TargetChoice::Cancelled: return 1;
    case TargetChoice::Refused: return 0;
    case TargetChoice::Chosen: break;
    }
    FlushPages(projekt);
    if (!WriteFloatProjektAsInteger(path.c_str(), projekt, LayoutOf(projekt).channels, bits))
        return 0;
    DeleteStaleCompanions(path);
    return 1;
}

int32_t ExportWaveProjektAsDump(ProjektInfo* projekt, const char* target)
{
    using namespace wave_export;
    if (!IsWaveProjekt(projekt) || !CheckWidthAndChannels(projekt, false, true, false))
        return 0;
    const ChannelLayout layout = LayoutOf(projekt);
    const bool stereo = layout.channels == 2;
    int32_t code = 0;
    if (layout.valueSize == 1)
    {
        const int32_t format = AskDump8Format();
        if (format < 0)
            return 0;
        code = format == 0 ? (stereo ? kCodeStereo8Unsigned : kCodeMono8Unsigned)
                           : (stereo ? kCodeStereo8Signed : kCodeMono8Signed);
    }
    else
    {
        const int32_t format = AskDump16Format();
        if (format < 0)
            return 0;
        code = format == 0 ? (stereo ? kCodeStereo16 : kCodeMono16) : (stereo ? kCodeStereo16Swapped : kCodeMono16Swapped);
    }
    std::string path;
    if (target && target[0])
    {
        if (!TargetAllowed(projekt, target))
            return 0;
        path = target;
    }
    else
        switch (AskTarget(projekt, 6, TitleOf(projekt->pi_Name), ".DMP", "Dump files (*.dmp)|*.dmp|All Files (*.*)|*.*||",
                          &path))
        {
        case TargetChoice::Cancelled: return 1;
        case TargetChoice::Refused: return 0;
        case TargetChoice::Chosen: break;
        }
    FlushPages(projekt);
    PendingFile file(path.c_str());
    if (!file.Ok() || !WriteSampleDataByCode(projekt, file.Handle(), code, path.c_str()))
        return 0;
    return file.Commit() ? 1 : 0;
}

#include "playback/FileSource.h"

#include "model/base/ModelHooks.h"
#include "model/store/RiffAccess.h"
#include "playback/AudioOutUnit.h"
#include "playback/OutputDeviceChoice.h"
#include "playback/UnitDevice.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/PortTables.h"
#include "playback/Transport.h"
#include "platform/files/Mmio.h"
#include "projectio/FileTypeCheck.h"

#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace halmora
{
// More slots than a unit has blocks: the preload finds every block read.
constexpr int32_t kFileSourceSlots = 16;

struct FileSourceFeed
{
    HMMIO file = nullptr;
    int64_t bytesLeft = 0;   // not yet read from the file
    int32_t blockBytes = 0;  // source bytes of one block
    int32_t sourceBytes = 2; // bytes per stored sample
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<float[]> floats; // float data of one block on its way to 16 bits
    int32_t lengths[kFileSourceSlots] = {};
    std::atomic<int64_t> read{0}, write{0}; // blocks taken and blocks read, ever
    std::atomic<bool> ended{false};         // nothing more will be read
    std::atomic<bool> quit{false};
    std::mutex lock;
    std::condition_variable wake;
    std::thread reader;
};

namespace
{
// One block from the file into the next free slot; false when there is no room or the data
// has ended.
bool FileSourceReadOne(FileSourceFeed& f)
{
    if (f.ended.load(std::memory_order_relaxed))
        return false;
    const int64_t w = f.write.load(std::memory_order_relaxed);
    if (w - f.read.load(std::memory_order_acquire) >= kFileSourceSlots)
        return false;
    const int32_t slot = static_cast<int32_t>(w % kFileSourceSlots);
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(f.blockBytes, f.bytesLeft));
    LONG got = want > 0 ? mmioRead(f.file, reinterpret_cast<HPSTR>(f.data.get() + static_cast<size_t>(slot) * f.blockBytes), want) : 0;
    got = std::max<LONG>(got, 0);
    // Whole samples only: a torn last sample is not played.
    got -= got % f.sourceBytes;
    f.lengths[slot] = got;
    f.bytesLeft -= got;
    if (got > 0)
        f.write.store(w + 1, std::memory_order_release);
    if (got < want || f.bytesLeft <= 0)
        f.ended.store(true, std::memory_order_release);
    return true;
}

void FileSourceReaderProc(FileSourceFeed* f)
{
    while (!f->quit.load(std::memory_order_acquire))
    {
        if (FileSourceReadOne(*f))
            continue;
        std::unique_lock<std::mutex> guard(f->lock);
        // The block thread only notifies (it never takes the lock): a missed wake-up costs
        // one short wait.
        f->wake.wait_for(guard, std::chrono::milliseconds(5));
    }
}

void FileSourceMessage(const char* text)
{
    if (const auto box = model::Hooks().messageBox)
        box(text);
}

std::string& LastPreviewPath()
{
    static std::string path;
    return path;
}
} // namespace

void FileSourceFeedDelete::operator()(FileSourceFeed* feed) const
{
    if (!feed)
        return;
    feed->quit.store(true, std::memory_order_release);
    feed->wake.notify_all();
    if (feed->reader.joinable())
        feed->reader.join();
    if (feed->file)
        mmioClose(feed->file, 0);
    delete feed;
}

const char* CheckPreviewFileFormat(const PreviewFileFormat& f)
{
    if (f.channels < 1 || f.channels > 2)
        return "File preview plays mono and stereo files only.";
    const bool pcm = f.formatTag == 1 && (f.bits == 8 || f.bits == 16);
    const bool floats = f.formatTag == 3 && f.bits == 32;
    if (!pcm && !floats)
        return "File preview plays 8- and 16-bit PCM and 32-bit float files only.";
    if (f.blockAlign != f.bits / 8 * f.channels)
        return "The wave file is defective!";
    if (f.sampleRate < 1000 || f.sampleRate > 768000)
        return "The sample rate of this file is not supported.";
    return nullptr;
}

int32_t SnapPreviewRate(int32_t rate)
{
    if (rate >= 44090 && rate <= 44110)
        return 44100;
    if (rate >= 47990 && rate <= 48010)
        return 48000;
    if (rate >= 22040 && rate <= 22060)
        return 22050;
    if (rate >= 23990 && rate <= 24010)
        return 24000;
    return rate;
}

void CloseUnitFileSource(AudioOutUnit& unit) { unit.aou_SourceFile.reset(); }

int32_t OpenFileSourceUnit(AudioOutUnit* unit, int32_t port, void* window, int32_t channels, int32_t bufferCount,
                           int32_t blockFrames, int32_t rate, int32_t kind, ProjektInfo* project, int32_t bits,
                           HMMIO file, int64_t dataStart, int64_t bytes)
{
    if (!unit)
    {
        if (file)
            mmioClose(file, 0);
        return 0;
    }
    // A busy unit keeps its own source: the block thread may be reading it.
    if (unit->aou_Handle)
    {
        if (file)
            mmioClose(file, 0);
        return 0;
    }
    SetUnitsClosedWord(0);
    unit->aou_Projekt = project;
    CloseUnitFileSource(*unit);
    unit->aou_SourceFile.reset(new (std::nothrow) FileSourceFeed{});
    if (!unit->aou_SourceFile)
    {
        if (file)
            mmioClose(file, 0);
        return 0;
    }
    FileSourceFeed& f = *unit->aou_SourceFile;
    f.file = file;
    if (!file || channels < 1 || channels > 2 || blockFrames < 1 || rate < 1)
        return 0;
    // Float data plays as 16-bit; other widths as stored.
    const bool floats = bits == 32;
    unit->aou_BitsPerSample = floats ? 16 : bits;
    unit->aou_BytesPerSample = floats ? 2 : bits / 8;
    unit->aou_SourceBytesPerSample = floats ? 4 : bits / 8;
    unit->aou_SampleType = unit->aou_BitsPerSample == 16 ? kOutput16Bit : -1; // 8-bit: no start fade
    unit->aou_Engine = nullptr;
    unit->aou_SampleRate = rate;
    unit->aou_TrackCount = 0;
    unit->aou_ProjectFlags = 0;
    unit->aou_Device = port != -1 ? GetPortDeviceIndex(port) : -1;
    unit->aou_Port = port;
    unit->aou_Window = window;
    unit->aou_BufferCount = std::clamp(bufferCount, 1, kMaxUnitBlocks);
    unit->aou_ShownFill = unit->aou_MaxFill = -1;
    unit->aou_Channels = channels;
    unit->aou_Underruns = 0;
    unit->aou_SourceKind = kind;
    unit->aou_FirstTrack = unit->aou_LastTrack = 0;
    unit->aou_EndState = UnitRunning;
    unit->aou_FramesSent = unit->aou_RenderPosition = unit->aou_BlockPosition = 0;
    unit->aou_LoopCarry = 0;
    unit->aou_Master = 0;
    unit->aou_QueuedBlocks.store(0, std::memory_order_relaxed);
    unit->aou_Dither.gateState = -1;
    if (port != -1 &&
        !OpenUnitDevice(unit, !model::Settings().noWaveFormatQuery()))
        return 0;
    unit->aou_State = UnitOpened;
    unit->aou_BlockFrames = unit->aou_CurrentBlockFrames = blockFrames;
    unit->aou_BlockMs = UnitBlockMs(*unit);
    unit->aou_BlockBytes = blockFrames * channels * unit->aou_BytesPerSample;
    if (!AllocateUnitBlocks(unit))
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    // The read-ahead ring, filled here so that the preload plays the file's start; then the
    // reader keeps it filled.
    f.sourceBytes = unit->aou_SourceBytesPerSample;
    f.blockBytes = blockFrames * channels * f.sourceBytes;
    f.bytesLeft = std::max<int64_t>(bytes, 0);
    f.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(f.blockBytes) * kFileSourceSlots]);
    if (floats)
        f.floats.reset(new (std::nothrow) float[static_cast<size_t>(blockFrames) * channels]);
    if (!f.data || (floats && !f.floats) || dataStart < 0 || dataStart > 0x7fffffff ||
        mmioSeek(file, static_cast<LONG>(dataStart), SEEK_SET) != static_cast<LONG>(dataStart))
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    while (FileSourceReadOne(f))
    {
    }
    try
    {
        f.reader = std::thread(FileSourceReaderProc, &f);
    }
    catch (...)
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    return 1;
}

bool FileSourceReadAheadFull(const AudioOutUnit& u)
{
    const FileSourceFeed* f = u.aou_SourceFile.get();
    if (!f || f->ended.load(std::memory_order_acquire))
        return true;
    return f->write.load(std::memory_order_acquire) - f->read.load(std::memory_order_acquire) >= kFileSourceSlots;
}

void FillFileSourceBlock(AudioOutUnit& u, uint8_t* buffer)
{
    if (u.aou_EndState == UnitEndPlayed)
        u.aou_EndState = UnitEndSending;
    std::memset(buffer, u.aou_BitsPerSample == 8 ? 128 : 0, static_cast<size_t>(u.aou_BlockBytes));
    bool stop = true;
    if (FileSourceFeed* f = u.aou_SourceFile.get())
    {
        const int64_t r = f->read.load(std::memory_order_relaxed);
        if (r != f->write.load(std::memory_order_acquire))
        {
            const int32_t slot = static_cast<int32_t>(r % kFileSourceSlots);
            const int32_t length = f->lengths[slot];
            const uint8_t* data = f->data.get() + static_cast<size_t>(slot) * f->blockBytes;
            const int32_t samples = length / f->sourceBytes;
            if (f->sourceBytes == 4 && u.aou_BytesPerSample == 2)
            {
                std::memcpy(f->floats.get(), data, static_cast<size_t>(samples) * 4);
                FloatTo16BitDithered(reinterpret_cast<int16_t*>(buffer), f->floats.get(), samples,
                                     u.aou_Dither.left.get(), u.aou_Dither.right.get(), &u.aou_Dither.gateState, 0,
                                     &u.aou_Dither.noise);
            }
            else
                std::memcpy(buffer, data, static_cast<size_t>(length));
            u.aou_RenderPosition += samples / std::max(u.aou_Channels, 1);
            u.aou_FramesSent += samples / std::max(u.aou_Channels, 1);
            f->read.store(r + 1, std::memory_order_release);
            f->wake.notify_one();
            // The block that carries the last data is the last one.
            stop = f->ended.load(std::memory_order_acquire) && f->write.load(std::memory_order_acquire) == r + 1;
        }
        else
            // Nothing read yet: silence while the reader is late, the end once it is done.
            stop = f->ended.load(std::memory_order_acquire) && f->write.load(std::memory_order_acquire) == r;
    }
    if (stop)
        SetPlaybackStopPending(1);
    if (GetPlayStateWords().stopPending)
        u.aou_EndState = UnitEndPlayed;
}

int32_t StartFilePreviewUnit(ProjektInfo* project, void* window, int32_t kind, int32_t channels, int32_t bits,
                             HMMIO file, int32_t rate, int64_t dataStart, int64_t bytes)
{
    CloseAllAudioOutUnits(0);
    AudioOutUnit* unit = GetAudioOutUnit(0);
    const int32_t bufferNumber = model::Settings().bufferNumber();
    const int32_t blockFrames = model::Settings().studioBuffer();
    if (!OpenFileSourceUnit(unit, GetSelectedOutputDevice(), window, channels, bufferNumber, std::max(blockFrames, 64), rate, kind, project,
                            bits, file, dataStart, bytes))
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    LinkDeviceGroups();
    if (!PreLoadAudioOutUnit(unit, -1, 0) || !StartLinkedDevices())
        return 0;
    StartAOU(unit);
    return 1;
}

int32_t PlayFilePreview(const char* path)
{
    AudioOutUnit* global = GetAudioOutUnit(0);
    const PlayStateWords words = GetPlayStateWords();
    if (global->aou_State != UnitClosed && global->aou_SourceKind == 1 && words.playing)
        return 0;
    const bool wasPlaying = words.playing != 0;
    if (words.firstBuffers == 1)
        AbortPlayback(1);
    else if (wasPlaying)
        AbortPlayback(0);
    if (global->aou_SourceKind == kSourceKindFile)
        CloseAllAudioOutUnits(0);
    if (!path)
        return 1;
    if (wasPlaying && LastPreviewPath() == path)
        return 1;
    LastPreviewPath() = path;

    HMMIO file = mmioOpenA(const_cast<LPSTR>(path), nullptr, MMIO_READ);
    if (!file)
        return 1;
    if (CheckFile(file, path, 1, 1, 0) != FT_WAVE || !file)
    {
        if (file)
            mmioClose(file, 0);
        return 1;
    }
    // The header's own words: the type check accepts more than the unit can play.
    WaveChunkRecords records{};
    BYTE fmt[16] = {};
    if (DescendWaveChunks(file, &records, fmt, sizeof fmt) != kWaveDescendOk)
    {
        mmioClose(file, 0);
        FileSourceMessage("The wave file is defective!");
        return 1;
    }
    PreviewFileFormat format;
    format.formatTag = fmt[0] | fmt[1] << 8;
    format.channels = fmt[2] | fmt[3] << 8;
    format.sampleRate = static_cast<int32_t>(std::min<uint32_t>(
        static_cast<uint32_t>(fmt[4]) | static_cast<uint32_t>(fmt[5]) << 8 | static_cast<uint32_t>(fmt[6]) << 16 |
            static_cast<uint32_t>(fmt[7]) << 24,
        0x7fffffffu));
    format.blockAlign = fmt[12] | fmt[13] << 8;
    format.bits = fmt[14] | fmt[15] << 8;
    if (const char* refusal = CheckPreviewFileFormat(format))
    {
        mmioClose(file, 0);
        FileSourceMessage(refusal);
        return 1;
    }
    // The data as far as the file really holds it (a length of 0: an unfinished file).
    const int64_t dataStart = records.data.dwDataOffset;
    const LONG end = mmioSeek(file, 0, SEEK_END);
    const int64_t held = end > dataStart ? end - dataStart : 0;
    int64_t bytes = records.data.cksize != 0 ? std::min<int64_t>(records.data.cksize, held) : held;
    bytes -= bytes % format.blockAlign;
    if (!StartFilePreviewUnit(nullptr, nullptr, kSourceKindFile, format.channels, format.bits, file,
                              SnapPreviewRate(format.sampleRate), dataStart, bytes))
        return 1;
    char text[600];
    std::snprintf(text, sizeof text, "Playing file: %s", path);
    PostPlayStatus(2, text);
    return 1;
}

bool FilePreviewEnded()
{
    const AudioOutUnit* u = GetAudioOutUnit(0);
    return u->aou_SourceKind == kSourceKindFile && u->aou_EndState == UnitEndReturned;
}
} // namespace halmora

// What a record unit does with each filled buffer: the pause and the length limit, the
// conversion (varispeed, sample format, the split of a stereo input into two mono takes), the
// write into the take (record cache, direct write, RAM), the level and silence figures and the
// positions.
//
// Runs where recorded buffers are handled (main thread or "Play" worker), one block at a time;
// it allocates nothing: every buffer is the unit's, made when it was opened.
#include "recording/RecordBlockInternal.h"
#include "osal/PathUtils.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordPeaks.h"
#include "recording/RecordPunch.h"

#include "devices/DeviceOptions.h"
#include "devices/RecordCache.h"
#include "devices/SampleBlocks.h"
#include "model/base/EngineLocks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "osal/LogWriter.h"
#include "playback/PlayState.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kFlagsSlowerWhileRecording = 0x400000;
constexpr uint32_t kFlags3SilenceStop = 0x80000;
constexpr uint32_t kFlags9SilenceSplit = 0x400000;
constexpr int32_t kSilenceThreshold = 1400;
constexpr uint32_t kStatePunchEnded = 0x200;
constexpr uint32_t kRunFlagRecordStartTime = 1u << 19;
constexpr uint32_t kBlockFlags10PreRecord = 0x1;

std::atomic<uint32_t> g_recordFormatFlags{0};
std::atomic<double> g_recordSpeedFactor{1.0};
std::atomic<bool> g_latchedPause{false};
std::atomic<int64_t> g_conversionMicros{0};
std::atomic<int32_t> g_conversionLoad{0};
std::atomic<int64_t> g_conversionSince{0};

// The interpolation stream of each unit: its fraction and last frame carry over to the next block.
halmora::VarispeedState g_unitVarispeed[kRecordUnits];

int64_t BlockNowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool BlockConverts(double factor) { return (factor < 0.99999 || factor > 1.00001) && factor > 0.49999; }

// The take's bit depth: the sample's, or what its reader reports (above 16 counts as 32).
int32_t BlockTakeBits(const SampleInfo* sample) { return sample->si_Bits > 16 ? 32 : sample->si_Bits; }

int32_t BlockTakeChannels(const RecordUnit* unit) { return (unit->ru_Mode & RU_MODE_STEREO_TAKE) ? 2 : 1; }

// Device data (format 0 16-bit, 4 24-bit packed, 5 32-bit) as floats at full scale 1.0;
// the float bytes.
int32_t BlockToFloat(int32_t format, const uint8_t* data, int32_t bytes, float* out)
{
    switch (format)
    {
    case 0:
        for (int32_t i = 0; i < bytes / 2; ++i)
        {
            int16_t v;
            std::memcpy(&v, data + 2 * i, 2);
            out[i] = static_cast<float>(v) / 32768.0f;
        }
        return bytes / 2 * 4;
    case 4:
        for (int32_t i = 0; i < bytes / 3; ++i)
        {
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(data[3 * i]) << 8 |
                                                   static_cast<uint32_t>(data[3 * i + 1]) << 16 |
                                                   static_cast<uint32_t>(data[3 * i + 2]) << 24) >>
                              8;
            out[i] = static_cast<float>(v) / 8388608.0f;
        }
        return bytes / 3 * 4;
    case 5:
        for (int32_t i = 0; i < bytes / 4; ++i)
        {
            int32_t v;
            std::memcpy(&v, data + 4 * i, 4);
            out[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        return bytes;
    default:
        return 0;
    }
}

// Device data as 16-bit samples (upper bits of wider ones); the 16-bit bytes.
int32_t BlockTo16(int32_t format, const uint8_t* data, int32_t bytes, int16_t* out)
{
    switch (format)
    {
    case 0:
        if (reinterpret_cast<const void*>(out) != data)
            std::memmove(out, data, static_cast<size_t>(bytes));
        return bytes;
    case 4:
        Pack24To16(out, data, bytes);
        return bytes / 3 * 2;
    case 5:
        for (int32_t i = 0; i < bytes / 4; ++i)
        {
            int32_t v;
            std::memcpy(&v, data + 4 * i, 4);
            out[i] = static_cast<int16_t>(v >> 16);
        }
        return bytes / 2;
    default:
        return 0;
    }
}

int32_t BlockDeviceBytes(int32_t format) { return format == 0 ? 2 : format == 4 ? 3 : 4; }

// What one side of a block has become after conversion: its samples (16-bit or float).
struct BlockSide
{
    const uint8_t* data = nullptr;
    int32_t length = 0; // bytes
    bool floats = false;
};

void BlockUpdateSilence(RecordUnit* unit, int32_t peak, int32_t activity, int32_t frames)
{
    if (unit->ru_Silence >= 0)
    {
        if (peak >= kSilenceThreshold)
            unit->ru_Silence = 0;
        else
            unit->ru_Silence += frames;
        return;
    }
    // Armed only after 8 s of signal.
    if (activity > 500)
        unit->ru_Silence -= frames;
    if (unit->ru_Silence < -8 * unit->ru_SampleRate)
        unit->ru_Silence = 0;
}

// The level figures of a side's converted samples: peak and activity on the 16-bit scale.
void BlockLevels(RecordUnit* unit, int32_t side, const BlockSide& s, int32_t channels, int32_t* peak,
                 int32_t* activity)
{
    int16_t* out = unit->ru_PeakBuf[std::min(side, unit->ru_Sides - 1)];
    const SampleInfo* overview = unit->ru_PeakSI[side];
    *peak = *activity = 0;
    if (!out || s.length <= 0)
        return;
    if (s.floats)
    {
        const auto* f = reinterpret_cast<const float*>(s.data);
        const int32_t n = s.length / 4;
        if (channels == 2)
        {
            int16_t a = 0, b = 0;
            BuildRecordPeaksStereoFloat16(overview, f, out, n, &a, &b, activity);
            *peak = std::max(a, b);
        }
        else
            *peak = BuildRecordPeaksMonoFloat16(overview, f, out, n, activity);
        return;
    }
    const auto* v = reinterpret_cast<const int16_t*>(s.data);
    const int32_t n = s.length / 2;
    if (channels == 2)
    {
        int16_t a = 0, b = 0;
        BuildRecordPeaksStereo16(overview, v, out, n, &a, &b, activity);
        *peak = std::max(a, b);
    }
    else
        *peak = BuildRecordPeaksMono16(overview, v, out, n, activity);
}

// Writes one side's samples into its take: the record cache (record mode 0), the take file
// directly (other record modes), or RAM. 1 written, 0 the recording must end.
int32_t BlockWriteSide(RecordUnit* unit, int32_t side, const BlockSide& s, int32_t fromPreRecord)
{
    SampleInfo* take = unit->ru_SI[side];
    if (unit->ru_Mode & RU_MODE_DISK)
    {
        const int32_t errors = halmora::GetRecordWriteErrors();
        const int64_t before = halmora::GetTakeBytesWritten(take);
        if (!halmora::AddToRecordCache(unit, take, s.data, s.length, unit->ru_FilePos[side], fromPreRecord))
        {
            ReportRecordWriteError(take, s.length, 0);
            return 0;
        }
        // Outside record mode 0 the block goes to the file at once (its header sizes follow,
        // as after every write turn of the cache).
        if (GetRecordMode() != 0)
        {
            while (halmora::WriteRecordCacheForSI(take, 1) > 0)
            {
            }
            if (halmora::GetRecordWriteErrors() != errors)
            {
                // The bytes of the block that reached the file (4 queued bytes are 3 in a packed take).
                int64_t written = std::max<int64_t>(halmora::GetTakeBytesWritten(take) - before, 0);
                if (take->si_Flags & SI_PACKED_24)
                    written = written / 3 * 4;
                ReportRecordWriteError(take, s.length, static_cast<int32_t>(std::min<int64_t>(written, s.length)));
                return 0;
            }
        }
        return 1;
    }
    if (unit->ru_Mode & RU_MODE_RAM)
        WriteRecordBlockToRam(take, s.data, s.length, unit->ru_FilePos[side]);
    return 1;
}

// After the write: positions, the take's size while recording, the levels and the overview.
void BlockAdvanceSide(RecordUnit* unit, int32_t side, const BlockSide& s, int32_t channels, int32_t* peak,
                      int32_t* activity)
{
    SampleInfo* take = unit->ru_SI[side];
    const int32_t samples = s.length / (s.floats ? 4 : 2);
    const int32_t frames = samples / channels;
    unit->ru_Written[side] += samples;
    unit->ru_FilePos[side] += s.length;
    unit->ru_RecLen[side] += frames;
    if (unit->ru_Mode & RU_MODE_DISK)
    {
        if (IsRecordObjectUpdateDue(unit))
        {
            unit->ru_UpdateWritten[side] = unit->ru_Written[side];
            const int64_t size = GetRecordMode() == 0 && take->si_Extension
                                     ? take->si_Extension->ext_RecordedLen * channels
                                     : unit->ru_Written[side];
            if (size > take->si_Length)
            {
                SetSampleSizeAdd(take, size, 0, 0);
                if (unit->ru_PI[side])
                    unit->ru_PI[side]->pi_Length = size / channels;
            }
            if (unit->ru_PI[side])
                unit->ru_PI[side]->pi_Flags &= ~0x20000000u;
            if (ExtendOverviewSummary(take, false))
                unit->ru_Flags.fetch_or(RU_F_OVERVIEW_EXTENDED);
        }
        else
            unit->ru_Flags.fetch_or(RU_F_UPDATE_PENDING);
    }
    BlockLevels(unit, side, s, channels, peak, activity);
}
} // namespace

bool ExtendOverviewSummary(SampleInfo* take, bool all)
{
    SampleInfo* one = take ? take->si_Linked : nullptr;
    SampleInfo* two = one ? one->si_Linked : nullptr;
    if (!two)
        return false;
    const int64_t channels = one->si_Channels == 2 ? 2 : 1;
    const int64_t entry = channels * ((take->si_ProcFlags & SIP_MINMAX_PAIRS) ? 2 : 1);
    const int64_t entries = one->si_Length / entry;
    const int64_t covered = two->si_Length / entry * kOverviewBucket;
    if (entries - covered <= (all ? 0 : kOverviewBucket))
        return false;
    const int64_t target = entries / kOverviewBucket * entry;
    if (target > two->si_Length && !SetSampleSizeAdd(two, target, 0, 0))
        return false;
    const int64_t perEntry = kOverviewBucket * channels;
    BuildSecondOverviewLevel(take, covered * perEntry, entries * perEntry - 1);
    return true;
}

uint32_t GetRecordFormatFlags() { return g_recordFormatFlags.load(); }
void SetRecordFormatFlags(uint32_t flags) { g_recordFormatFlags.store(flags); }
double GetRecordSpeedFactor() { return g_recordSpeedFactor.load(); }
int32_t GetRecordConversionLoad() { return g_conversionLoad.load(); }

void ResetRecordVarispeed(RecordUnit* unit)
{
    const int32_t i = GetRecordUnitIndex(unit);
    if (i >= 0)
        g_unitVarispeed[i] = halmora::VarispeedState{};
    if (unit)
        unit->ru_VsCarry = 0;
}

double ComputeRecordSpeedFactor(const RecordUnit* unit)
{
    double factor = 1.0;
    if (halmora::OptionBit(1, kFlagsSlowerWhileRecording))
    {
        const double play = halmora::GetPlayFactor(unit->ru_hWaveIn ? 2 : 0);
        if (play > 0.0)
            factor = 1.0 / play;
    }
    if (halmora::OptionBit(1, kRecordFlagsResampleTo441))
        factor *= unit->ru_SampleRate / 44100.0;
    return factor;
}

uint8_t* VarispeedBlock(RecordUnit* unit, const WAVEHDR* header, int32_t* outBytes)
{
    *outBytes = 0;
    const int32_t unitIndex = GetRecordUnitIndex(unit);
    if (unitIndex < 0 || !unit->ru_VsIn || !unit->ru_VsOut)
        return nullptr;
    const int32_t format = unit->ru_Format;
    if (format != 0 && format != 4 && format != 5)
        return nullptr;
    const int32_t channels = unit->ru_Channels == 2 ? 2 : 1;
    const int32_t f = BlockDeviceBytes(format) * channels;
    const int32_t c = unit->ru_VsCarry;
    const auto length = static_cast<int32_t>(header->dwBytesRecorded) / f * f;
    const double factor = g_recordSpeedFactor.load();
    const int32_t outFrames = static_cast<int32_t>((length + c * f - f) / factor) / f;
    std::memcpy(unit->ru_VsIn, unit->ru_VsCarryData, static_cast<size_t>(c * f));
    std::memcpy(unit->ru_VsIn + c * f, header->lpData, static_cast<size_t>(length));
    halmora::VarispeedState& st = g_unitVarispeed[unitIndex];
    st.source = unit->ru_VsIn;
    st.target = unit->ru_VsOut;
    const auto increment = static_cast<int32_t>(factor * 65536.0);
    using Interpolator = void (*)(halmora::VarispeedState*, int32_t, int32_t);
    static constexpr Interpolator kMono[3] = {halmora::Varispeed16Mono, halmora::Varispeed24Mono,
                                              halmora::Varispeed32Mono};
    static constexpr Interpolator kStereo[3] = {halmora::Varispeed16Stereo, halmora::Varispeed24Stereo,
                                                halmora::Varispeed32Stereo};
    const int32_t kind = format == 0 ? 0 : format == 4 ? 1 : 2;
    if (outFrames > 0)
        (channels == 2 ? kStereo : kMono)[kind](&st, outFrames, increment);
    const int32_t consumed =
        static_cast<int32_t>(static_cast<const uint8_t*>(st.source) - unit->ru_VsIn) / f;
    const int32_t carry = std::clamp((length + c * f) / f - consumed, 0, 3);
    std::memcpy(unit->ru_VsCarryData, unit->ru_VsIn + length + c * f - carry * f, static_cast<size_t>(carry * f));
    unit->ru_VsCarry = carry;
    *outBytes = std::max(outFrames, 0) * f;
    return unit->ru_VsOut;
}

void WriteRecordBlockToRam(SampleInfo* sample, const void* data, int32_t bytes, int64_t bytePosition)
{
    if (!sample || !data || bytes <= 0 || bytePosition < 0)
        return;
    const int32_t width = sample->si_ValueSize;
    if (width != 2 && width != 4)
        return;
    // 64-bit positions: a RAM take longer than 2 GB goes on instead of wrapping.
    SetSampleSize(sample, (bytePosition + bytes) / width, 0, 0, 0);
    VPointer* vp = width == 2 ? CreateShortPointer(sample, bytePosition / width, VP_WRITE, __FILE__, __LINE__, 1, nullptr)
                              : CreateFloatPointer(sample, bytePosition / width, VP_WRITE, __FILE__, __LINE__, 1, nullptr);
    if (!vp)
        return;
    const auto* from = static_cast<const uint8_t*>(data);
    for (int32_t at = 0; at + width <= bytes; at += width)
    {
        std::memcpy(vp->vp_Current, from + at, static_cast<size_t>(width));
        if (at + width < bytes)
            AdvanceVPointer(vp);
    }
    FreeVPointer(vp, __FILE__, __LINE__);
}

void ReportRecordWriteError(SampleInfo* sample, int32_t writeLen, int32_t written)
{
    const char* path = sample && sample->si_Extension ? sample->si_Extension->ext_FileName : "";
    const int64_t free = FileSystemFreeBytes(path);
    char space[64];
    if (free < 0)
        std::snprintf(space, sizeof space, "-1");
    else
        std::snprintf(space, sizeof space, "%lld Bytes", static_cast<long long>(free));
    char line[MAX_PATH + 160];
    std::snprintf(line, sizeof line, "Record Abort - Write Error in File: %s\r\n  WriteLen: %d  Written: %d  DiskSpace: %s",
                  path, writeLen, written, space);
    WriteLogFile(line, 1);
}

namespace
{
// The block at the record speed: converted by the varispeed when the factor asks for it, else as
// recorded (the carry of the varispeed starts over). Null for a format the varispeed lacks.
const uint8_t* BlockSpeedConverted(RecordUnit* unit, const WAVEHDR* header, int32_t* length)
{
    *length = static_cast<int32_t>(header->dwBytesRecorded);
    if (!BlockConverts(g_recordSpeedFactor.load()))
    {
        unit->ru_VsCarry = 0;
        return reinterpret_cast<const uint8_t*>(header->lpData);
    }
    const int64_t t0 = BlockNowMicros();
    const uint8_t* data = VarispeedBlock(unit, header, length);
    g_conversionMicros.fetch_add(BlockNowMicros() - t0);
    return data;
}
} // namespace

namespace
{
// Which sides write this block: the post-record countdown after a stop, else the punch decision
// (asked once per side; the copy ring gets the block once and the position moves once).
std::pair<int32_t, int32_t> BlockSidesToWrite(RecordUnit* unit, const WAVEHDR* header, int32_t frames)
{
    const bool post = GetRecordSession().postRecording.load(std::memory_order_acquire);
    const bool side1 = unit->ru_Sides > 1 && unit->ru_SideOn[1];
    int32_t write[2] = {0, 0};
    bool asked = false;
    for (int32_t side = 0; side < 2; ++side)
    {
        if (side == 0 ? !unit->ru_SideOn[0] : !side1)
            continue;
        RecordPunch& p = unit->ru_Punch[side];
        if (post)
        {
            if (p.rp_Countdown > 0)
            {
                write[side] = 1;
                p.rp_Countdown -= frames;
            }
            continue;
        }
        const RecordPunch& other = unit->ru_Punch[1];
        const bool otherIdle = (other.rp_Flags & RU_PUNCH_PREPARED) && other.rp_PendingIn == -1 && other.rp_PendingOut == -1;
        const int32_t advance = side == 1 || !side1 || otherIdle ? 1 : 0;
        write[side] = PunchStateMachine(unit, header, frames, side, asked ? 0 : 1, advance) == 0 ? 1 : 0;
        asked = true;
        if (write[side] && (p.rp_Flags & RU_PUNCH_PREPARED) && !(p.rp_Flags & RU_PUNCH_ALWAYS))
            write[side] = 0;
    }
    return {write[0], write[1]};
}
} // namespace

// ---- one block ----------------------------------------------------------------------------------
int32_t WriteRecordBlockSingle(RecordUnit* unit, WAVEHDR* header, int32_t fromPreRecord)
{
    SampleInfo* take = unit->ru_SI[0];
    if (!take)
    {
        WriteLogFile("Record Abort - RU->ru_SI[0]==0", 1);
        return 0;
    }
    const bool write16 = BlockTakeBits(take) <= 16;
    int32_t length = 0;
    const uint8_t* data = BlockSpeedConverted(unit, header, &length);
    if (!data)
        return 1;
    BlockSide s;
    if (write16)
    {
        auto* out = reinterpret_cast<int16_t*>(unit->ru_Conv32[0]);
        s.length = BlockTo16(unit->ru_Format, data, length, out);
        s.data = reinterpret_cast<const uint8_t*>(out);
    }
    else
    {
        auto* out = reinterpret_cast<float*>(unit->ru_Conv32[0]);
        s.length = BlockToFloat(unit->ru_Format, data, length, out);
        s.data = reinterpret_cast<const uint8_t*>(out);
        s.floats = true;
    }
    if (s.length <= 0)
        return 1;
    if (!BlockWriteSide(unit, 0, s, fromPreRecord))
        return 0;
    int32_t peak = 0, activity = 0;
    const int32_t channels = BlockTakeChannels(unit);
    const int64_t before = unit->ru_RecLen[0];
    BlockAdvanceSide(unit, 0, s, channels, &peak, &activity);
    const auto frames = static_cast<int32_t>(unit->ru_RecLen[0] - before);
    unit->ru_Pos += frames;
    BlockUpdateSilence(unit, peak, activity, frames);
    return 1;
}

int32_t WriteRecordBlockSplit(RecordUnit* unit, WAVEHDR* header, int32_t writeSide0, int32_t writeSide1,
                              int32_t fromPreRecord)
{
    const int32_t lead = writeSide0 && unit->ru_SideOn[0] ? 0 : 1;
    if (!unit->ru_SI[lead])
    {
        WriteLogFile(lead == 0 ? "Record Abort - RU->ru_SI[0]==0" : "Record Abort - RU->ru_SI[1]==0", 1);
        return 0;
    }
    const bool write16 = BlockTakeBits(unit->ru_SI[lead]) <= 16;
    int32_t length = 0;
    const uint8_t* data = BlockSpeedConverted(unit, header, &length);
    if (!data)
        return 1;
    BlockSide sides[2];
    if (write16)
    {
        // Widen (or narrow) to interleaved 16 bits in place of the conversion buffer, then split.
        auto* interleaved = reinterpret_cast<int16_t*>(unit->ru_Conv32[0]);
        const int32_t bytes16 = BlockTo16(unit->ru_Format, data, length, interleaved);
        SplitStereo16Block(reinterpret_cast<const uint8_t*>(interleaved), unit->ru_SideBuf16[0], unit->ru_SideBuf16[1],
                           bytes16);
        for (int32_t i = 0; i < 2; ++i)
            sides[i] = BlockSide{reinterpret_cast<const uint8_t*>(unit->ru_SideBuf16[i]), bytes16 / 2, false};
    }
    else
    {
        // The whole block as floats into the second buffer, then each channel into its own.
        auto* both = reinterpret_cast<float*>(unit->ru_Conv32[1]);
        const int32_t floatBytes = BlockToFloat(unit->ru_Format, data, length, both);
        const int32_t frames = floatBytes / 8;
        auto* left = reinterpret_cast<float*>(unit->ru_Conv32[0]);
        for (int32_t f = 0; f < frames; ++f)
        {
            left[f] = both[2 * f];
            both[f] = both[2 * f + 1]; // in place: f < 2f + 1
        }
        sides[0] = BlockSide{reinterpret_cast<const uint8_t*>(left), frames * 4, true};
        sides[1] = BlockSide{reinterpret_cast<const uint8_t*>(both), frames * 4, true};
    }
    const int32_t writes[2] = {writeSide0 && unit->ru_SideOn[0] && unit->ru_SI[0],
                               writeSide1 && unit->ru_SideOn[1] && unit->ru_SI[1]};
    int32_t peak = 0, activity = 0, frames = 0;
    for (int32_t i = 0; i < 2; ++i)
    {
        if (!writes[i] || sides[i].length <= 0)
            continue;
        if (!BlockWriteSide(unit, i, sides[i], fromPreRecord))
            return 0;
        int32_t p = 0, a = 0;
        const int64_t before = unit->ru_RecLen[i];
        BlockAdvanceSide(unit, i, sides[i], 1, &p, &a);
        frames = static_cast<int32_t>(unit->ru_RecLen[i] - before);
        peak = std::max(peak, p);
        activity = std::max(activity, a);
    }
    unit->ru_Pos += frames;
    if (halmora::OptionBit(3, kFlags3SilenceStop) || halmora::OptionBit(9, kFlags9SilenceSplit))
        BlockUpdateSilence(unit, peak, activity, frames);
    return 1;
}

int32_t ProcessRecordBlock(RecordUnit* unit, WAVEHDR* header)
{
    if (!unit || !header)
        return 0;
    RecordSessionState& session = GetRecordSession();
    const bool running = session.recordRunning.load(std::memory_order_acquire);
    if (running && unit->ru_Lead && session.recordPaused.load(std::memory_order_acquire) &&
        (session.sessionFlags.load() & kRunFlagRecordStartTime))
        CheckTimedRecordStart(unit);
    if (unit->ru_Lead)
        g_latchedPause.store(session.recordPaused.load(std::memory_order_acquire));
    if (running && g_latchedPause.load())
        return 1;

    const double factor = ComputeRecordSpeedFactor(unit);
    g_recordSpeedFactor.store(factor);
    session.recordSpeedFactor.store(static_cast<float>(factor));

    int32_t frames = static_cast<int32_t>(header->dwBytesRecorded) / std::max(unit->ru_BytesPerSample, 1) /
                     std::max(unit->ru_Channels, 1);
    if (BlockConverts(factor))
        frames = static_cast<int32_t>(frames / factor);
    const auto [write0, write1] = BlockSidesToWrite(unit, header, frames);
    if (!write0 && !write1)
    {
        // The pre-record ring moves into its room while nothing else is written.
        if (halmora::OptionBit(10, kBlockFlags10PreRecord) && halmora::IsAsioDeviceMode())
        {
            const int32_t pieces = std::max(16 / std::max(session.recordTrackCount.load(), 1), 1);
            for (int32_t i = 0; i < pieces && FlushPreRecord(unit); ++i)
            {
            }
        }
        unit->ru_Pos += frames;
        return 1;
    }
    if (unit->ru_RecLen[0] > kMaxRecordFrames || unit->ru_RecLen[1] > kMaxRecordFrames)
    {
        WriteLogFile("Record Abort - 2GB Size", 1);
        return 0;
    }
    for (int32_t side = 0; side < 2; ++side)
        if (unit->ru_SideOn[side] && unit->ru_PI[side] && unit->ru_SI[side] && unit->ru_SI[side]->si_Extension)
            unit->ru_SI[side]->si_Extension->ext_WriteState = 0;
    const int32_t result = unit->ru_Sides == 1 ? WriteRecordBlockSingle(unit, header, 0)
                                               : WriteRecordBlockSplit(unit, header, write0, write1, 0);
    const uint32_t state = session.recordStateWord.load();
    if (state & kStatePunchEnded)
    {
        session.recordStateWord.fetch_and(~kStatePunchEnded);
        for (int32_t side = 0; side < 2; ++side)
        {
            ProjektInfo* take = unit->ru_PI[side];
            if (unit->ru_SideOn[side] && take && unit->ru_SI[side] && unit->ru_RecLen[side] > take->pi_Length)
            {
                SetSampleSize(unit->ru_SI[side], unit->ru_Written[side], 0, 0, 0);
                take->pi_Length = unit->ru_RecLen[side];
            }
        }
    }
    if (halmora::OptionBit(3, kFlags3SilenceStop) && unit->ru_Silence > 30 * unit->ru_SampleRate)
    {
        session.postStop.store(true, std::memory_order_release);
        return 0;
    }
    if (halmora::OptionBit(9, kFlags9SilenceSplit) && unit->ru_Silence > unit->ru_SampleRate &&
        unit->ru_Recorded > int64_t{50} * unit->ru_SampleRate)
        StartNewTakeFile(unit, unit->ru_Proj);
    // The conversion load, once a second on the lead unit.
    if (unit->ru_Lead)
    {
        const int64_t now = BlockNowMicros();
        const int64_t since = g_conversionSince.load();
        if (since == 0)
            g_conversionSince.store(now);
        else if (now - since > 1000000)
        {
            g_conversionLoad.store(static_cast<int32_t>(g_conversionMicros.exchange(0) * 100 / (now - since)));
            g_conversionSince.store(now);
        }
    }
    if (IsForcedObjectUpdateDue(unit->ru_Proj))
        UpdateRecordingObjects(unit->ru_Proj);
    return result;
}

#include "playback/PlayWindowTable.h"

#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace halmora
{
namespace
{
std::atomic<int64_t> g_PlayStartPosition{0};
std::atomic<int64_t> g_PlayStartCompanion{0};

constexpr uint32_t kModeLoop = 0x40;
constexpr uint32_t kModeReverse = 0x10;
constexpr uint32_t kModeRecordExtend = 0x400000;
constexpr uint32_t kModeRange = 0x8;
constexpr uint32_t kModeLocate = 0x8000000;
} // namespace

void GetPlayWindow(const PlayWindowInput& in, uint32_t mode, int32_t blockCount, int64_t* start, int64_t* end)
{
    const int64_t lo = std::min(in.rangeLeft, in.rangeRight);
    const int64_t hi = std::max(in.rangeLeft, in.rangeRight);
    const int64_t len = std::max<int64_t>(in.length, 0);
    const int64_t d = std::max<int64_t>(in.preRoll, 0), g = std::max<int64_t>(in.postRoll, 0);
    int64_t s = lo, e = hi;
    if (mode & kModeLoop)
    {
        if (mode & kModeReverse)
        {
            s = in.loopRangeMode ? (lo == hi ? 0 : lo) : hi;
            e = len;
        }
        else
        {
            s = in.loopRangeMode ? (in.splitOtherPane ? lo : in.rangeLeft) : in.playStart;
            e = in.splitOtherPane ? hi : lo;
            if (e < s)
            {
                e = hi;
                if (e < s)
                {
                    s = 0;
                    e = lo;
                }
            }
        }
    }
    else if ((mode & ~(kModeRecordExtend | kModeRange)) == kModeLocate)
    {
        s = in.locatePosition >= 0 ? in.locatePosition : lo;
        e = hi;
    }
    else
        switch (mode)
        {
        case 0:
            s = in.rangeLeft;
            e = in.rangeRight;
            if (lo == hi && in.loopRangeMode && blockCount < 2)
            {
                s = 0;
                e = len;
            }
            break;
        case 1:
        case 9:
            s = 0;
            e = len;
            break;
        case 128:
            s = in.rangeLeft;
            e = std::min(len, in.rangeLeft + g);
            break;
        case 256:
            s = hi;
            e = std::min(len, in.rangeRight + g);
            break;
        case 512:
        case 2048:
            s = std::max<int64_t>(0, in.rangeLeft - d);
            e = lo;
            break;
        case 1024:
            s = std::max<int64_t>(0, in.rangeRight - d);
            e = in.rangeRight;
            break;
        case 0x2000000:
            s = std::max<int64_t>(0, in.rangeLeft - d);
            e = std::min(len, in.rangeRight + g);
            break;
        case 0x4000:
        case 0x10000:
        case 0x40000:
            if (in.crossfade)
            {
                const int64_t point = mode == 0x4000 ? in.incomingStart : in.editPoint;
                s = point >= 0 ? point : in.crossfadeStart;
                e = std::min(len, in.crossfadeEnd + g);
            }
            break;
        case 4096:
        case 8192:
        case 0x8000:
        case 0x100000:
            if (in.crossfade)
            {
                s = std::max<int64_t>(0, in.crossfadeStart - d);
                if (mode == 4096)
                    e = std::min(len, in.crossfadeEnd + g);
                else
                    e = in.editPoint >= 0 ? in.editPoint : (in.incomingStart >= 0 ? in.incomingStart : in.crossfadeEnd);
            }
            break;
        default:
            break;
        }
    *start = s;
    *end = e;
}

PlayWindowInput PlayWindowInputOf(const ProjektInfo* project)
{
    PlayWindowInput in;
    if (!project)
        return in;
    in.rangeLeft = project->pi_RangeInfo.ri_Left;
    in.rangeRight = project->pi_RangeInfo.ri_Right;
    in.length = project->pi_Length;
    const int32_t rate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100;
    const auto ms = [rate](int32_t v) { return static_cast<int64_t>(v) * rate / 1000; };
    in.preRoll = ms(model::Settings().preRollMillis());
    in.postRoll = ms(model::Settings().postRollMillis());
    in.loopRangeMode = model::ReadSettingsInt(nullptr, "Factors", "LoopRangeMode", 1) != 0;
    in.playStart = GetPlayStartPosition();
    return in;
}

void SetPlayStartPosition(int64_t position, int64_t companion)
{
    g_PlayStartPosition.store(position, std::memory_order_release);
    g_PlayStartCompanion.store(companion, std::memory_order_release);
}

int64_t GetPlayStartPosition() { return g_PlayStartPosition.load(std::memory_order_acquire); }

double QuantisePlaySpeed(double speed)
{
    if (!std::isfinite(speed))
        return 1.0;
    const double m = std::min(std::fabs(speed), 4.0);
    return static_cast<double>(static_cast<int64_t>(m * 65536.0)) / 65536.0;
}

bool IsNormalPlaySpeed(double speed)
{
    const double m = std::fabs(speed);
    return m >= 0.99999 && m <= 1.00001;
}
} // namespace halmora

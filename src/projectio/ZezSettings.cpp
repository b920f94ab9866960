#include "projectio/ZezSettings.h"

#include "projectio/ZezFormat.h"
#include "projectio/ZezRecordBytes.h"

#include "model/base/ExecListOps.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace
{
using zez_bytes::Get;
using zez_bytes::Put;

constexpr size_t kZsPanes = 0;
constexpr size_t kZsActivePane = 4;
constexpr size_t kZsDrawMode = 8;
constexpr size_t kZsRate = 20;
constexpr size_t kZsNumerator = 24;
constexpr size_t kZsDenominator = 28;
constexpr size_t kZsTempo32 = 32;
constexpr size_t kZsTicks = 36;
constexpr size_t kZsSamplesPerBeat32 = 40;
constexpr size_t kZsSnapMode = 50;
constexpr size_t kZsTimeUnit = 56;
constexpr size_t kZsPaneViews = 88;     // per pane 32 bytes: upper, lower value, first, last sample
constexpr size_t kZsPaneViewStride = 32;
constexpr size_t kZsStateFlags = 188;
constexpr size_t kZsSavedTime = 484;
constexpr size_t kZsSetting488 = 488;   // 0..3
constexpr size_t kZsSetting496 = 496;   // 0..1
constexpr size_t kZsDiscCode = 540;     // char[16]
constexpr size_t kZsDiscTitle = 556;    // char[128]
constexpr size_t kZsRecordFolder = 780; // char[260]
constexpr size_t kZsAutomation = 1168;  // 0..31
constexpr size_t kZsVersion = 1084;
constexpr size_t kZsMasterOutput = 1088;
constexpr size_t kZsSamplesPerBeat = 1096;
constexpr size_t kZsFlags2 = 1176;
constexpr size_t kZsPitch = 1224;
constexpr size_t kZsTempo = 1528;
constexpr size_t kZsConstant119 = 1564;
// The single-precision and whole-number copies of values read from a file, which may be
// anything: saturated instead of converted out of range.
float ZsFloatCopy(double value)
{
    if (!(value == value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, -3.0e38, 3.0e38));
}

LONG ZsWholeCopy(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<LONG>(std::clamp(value, -2147483648.0, 2147483647.0));
}
} // namespace

std::vector<BYTE> BuildZezSettings(const ProjektInfo* p, const std::vector<BYTE>* kept)
{
    std::vector<BYTE> r;
    if (kept)
        r = *kept;
    else
    {
        r.assign(ZEZ_SETTINGS_SIZE, 0);
        Put<float>(r, 512, 90.0f);
        Put<float>(r, 516, 90.0f);
        Put<float>(r, 528, -100.0f);
        Put<float>(r, 532, -100.0f);
        Put<LONG>(r, kZsMasterOutput, -1);
        Put<LONG>(r, kZsConstant119, 119);
    }
    Put<LONG>(r, kZsPanes, p->pi_Displays);
    Put<LONG>(r, kZsActivePane, p->pi_ActivePane);
    Put<LONG>(r, kZsDrawMode, p->pi_DrawMode);
    Put<LONG>(r, kZsRate, p->pi_SampleRate);
    Put<LONG>(r, kZsNumerator, p->pi_Numerator);
    Put<LONG>(r, kZsDenominator, p->pi_Denominator);
    Put<float>(r, kZsTempo32, ZsFloatCopy(p->pi_Tempo));
    Put<LONG>(r, kZsTicks, p->pi_TicksPerBeat);
    Put<LONG>(r, kZsSamplesPerBeat32, ZsWholeCopy(p->pi_SamplesPerBeat));
    Put<uint16_t>(r, kZsSnapMode, static_cast<uint16_t>(p->pi_SnapMode));
    Put<LONG>(r, kZsTimeUnit, p->pi_TimeUnit);
    // The view of the panes travels as the first track has it; the reader gives it to all.
    if (const auto* first = static_cast<const SampleInfo*>(GetHead(&p->pi_Tracks)))
        for (int pane = 0; pane < PANE_COUNT; ++pane)
        {
            const PaneViewState& v = first->si_Panes[pane];
            const size_t at = kZsPaneViews + kZsPaneViewStride * static_cast<size_t>(pane);
            Put<LONG>(r, at, ZsWholeCopy(v.valueMax));
            Put<LONG>(r, at + 4, ZsWholeCopy(v.valueMin));
            Put<int64_t>(r, at + 8, v.firstSample);
            Put<int64_t>(r, at + 16, v.lastSample);
        }
    Put<DWORD>(r, kZsStateFlags, p->pi_Flags & ~0x20000u);
    // The time of saving: the one field that differs between two saves of the same project.
    Put<DWORD>(r, kZsSavedTime, static_cast<DWORD>(std::time(nullptr)));
    zez_bytes::PutText(r, kZsDiscCode, 16, p->pi_UpcEan);
    zez_bytes::PutText(r, kZsDiscTitle, 128, p->pi_DiscTitle);
    zez_bytes::PutText(r, kZsRecordFolder, 260, p->pi_RecordFolder);
    Put<LONG>(r, kZsVersion, ZEZ_SOFTWARE_VERSION);
    Put<LONG>(r, kZsConstant119, 119);
    Put<double>(r, kZsSamplesPerBeat, p->pi_SamplesPerBeat);
    Put<DWORD>(r, kZsFlags2, p->pi_Flags2);
    Put<float>(r, kZsPitch, p->pi_StandardPitch);
    Put<double>(r, kZsTempo, p->pi_Tempo);
    return r;
}

void ApplyZezSettings(ProjektInfo* p, std::vector<BYTE>& r)
{
    if (Get<LONG>(r, kZsSetting488, 0) >= 4 || Get<LONG>(r, kZsSetting488, 0) < 0)
        Put<LONG>(r, kZsSetting488, 0);
    if (static_cast<DWORD>(Get<LONG>(r, kZsSetting496, 0)) > 1)
        Put<LONG>(r, kZsSetting496, 0);
    Put<LONG>(r, kZsAutomation, std::clamp<LONG>(Get<LONG>(r, kZsAutomation, 0), 0, 31));
    const DWORD stateFlags = Get<DWORD>(r, kZsStateFlags, p->pi_Flags);
    p->pi_Flags = ((stateFlags & ~0x30u) | (p->pi_Flags & 0x20000030u)) & 0xFBF1FFFFu;
    const std::vector<char> code = zez_bytes::GetText(r, kZsDiscCode, 16);
    const std::vector<char> title = zez_bytes::GetText(r, kZsDiscTitle, 128);
    const std::vector<char> folder = zez_bytes::GetText(r, kZsRecordFolder, 260);
    std::memcpy(p->pi_UpcEan, code.data(), sizeof p->pi_UpcEan);
    std::memcpy(p->pi_DiscTitle, title.data(), sizeof p->pi_DiscTitle);
    std::memcpy(p->pi_RecordFolder, folder.data(), std::min(sizeof p->pi_RecordFolder, folder.size()));
    p->pi_RecordFolder[sizeof p->pi_RecordFolder - 1] = 0;
    p->pi_Displays = Get<LONG>(r, kZsPanes, p->pi_Displays);
    p->pi_ActivePane = Get<LONG>(r, kZsActivePane, p->pi_ActivePane);
    p->pi_DrawMode = Get<LONG>(r, kZsDrawMode, p->pi_DrawMode);
    const LONG rate = Get<LONG>(r, kZsRate, 0);
    if (rate > 0)
        p->pi_SampleRate = rate;
    const LONG numerator = Get<LONG>(r, kZsNumerator, 0);
    const LONG denominator = Get<LONG>(r, kZsDenominator, 0);
    p->pi_Numerator = numerator == 0 ? 4 : numerator;
    p->pi_Denominator = denominator == 0 ? 4 : denominator;
    const double tempo = Get<double>(r, kZsTempo, 0.0);
    const float tempo32 = Get<float>(r, kZsTempo32, 0.0f);
    p->pi_Tempo = tempo > 1.0 ? tempo : (tempo32 == 0.0f ? 120.0 : tempo32);
    const LONG ticks = Get<LONG>(r, kZsTicks, 0);
    p->pi_TicksPerBeat = ticks == 0 ? 384 : ticks;
    const double samplesPerBeat = Get<double>(r, kZsSamplesPerBeat, 0.0);
    p->pi_SamplesPerBeat = samplesPerBeat > 0.0 ? samplesPerBeat : Get<LONG>(r, kZsSamplesPerBeat32, 0);
    p->pi_SnapMode = Get<uint16_t>(r, kZsSnapMode, 0);
    p->pi_TimeUnit = Get<LONG>(r, kZsTimeUnit, p->pi_TimeUnit);
    // Every track takes the stored pane views; a vertical range only when it is one.
    for (ListNode* node = GetHead(&p->pi_Tracks); node; node = GetSucc(node))
        for (int pane = 0; pane < PANE_COUNT; ++pane)
        {
            PaneViewState& v = static_cast<SampleInfo*>(node)->si_Panes[pane];
            const size_t at = kZsPaneViews + kZsPaneViewStride * static_cast<size_t>(pane);
            const LONG upper = Get<LONG>(r, at, 0);
            const LONG lower = Get<LONG>(r, at + 4, 0);
            if (at + 8 <= r.size() && lower < upper)
            {
                v.valueMax = static_cast<float>(upper);
                v.valueMin = static_cast<float>(lower);
            }
            v.firstSample = Get<int64_t>(r, at + 8, v.firstSample);
            v.lastSample = Get<int64_t>(r, at + 16, v.lastSample);
        }
    p->pi_Flags2 = Get<DWORD>(r, kZsFlags2, p->pi_Flags2);
    const float pitch = Get<float>(r, kZsPitch, 0.0f);
    p->pi_StandardPitch = pitch < 1.0f ? 440.0f : pitch;
}

#include "osal/PerformanceMonitor.h"

#include "osal/ProgramPaths.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Time.h"
#include "platform/profile/PrivateProfile.h"

#include <cmath>
#include <cstdlib>

namespace
{
halmora::osal::PerfCurveRecorder g_perfRecorders[PERF_CURVES];
std::atomic<int32_t> g_perfMonitors{0};
std::atomic<int64_t> g_perfFrequency{0};

const char* const kPerfCurveNames[PERF_CURVES] = {
    "Asio 1",           "Asio 2",          "Asio Total",        "Asio Lock",          "Asio SoftLock",
    "Asio Lock DSP",    "Asio SoftLock DSP", "Asio Lock Succ",  "Asio Lock Fail",     "Asio Lock Succ DSP",
    "Asio Lock Fail DSP", "Asio LockMaxID", "Asio LockMaxTime", "Asio EventWait",     "Asio Track200",
    "Asio TrackNext",   "Asio Test1",      "Asio Test2",        "Asio Test3",         "Asio Test4",
    "Asio Test5",       "Asio RecordB",    "Asio RecordGet",    "Asio RecordRet",     "Play 1",
    "Play 2",           "Play Lock",       "Play SoftLock",     "Play Wait",          "Play EventWait",
    "Visualization",    "VisuAnalysis"};

bool PerfValidCurve(int32_t c) { return c >= 0 && c < PERF_CURVES; }
} // namespace

void RecordPerformanceValue(int32_t curve, int32_t value)
{
    if (!PerfValidCurve(curve)) return;
    auto& r = g_perfRecorders[curve];
    if (!r.active.load(std::memory_order_acquire) || !r.ring.load(std::memory_order_acquire)) return;
    // Only the writer that finds nobody inside stores; a colliding value is dropped.
    if (r.writers.fetch_add(1, std::memory_order_acq_rel) == 0)
    {
        if (auto* ring = r.ring.load(std::memory_order_acquire))
        {
            int32_t i = r.writeIndex.load(std::memory_order_relaxed);
            ring[i].store(value, std::memory_order_relaxed);
            if (++i >= r.capacity) i = 0;
            r.writeIndex.store(i, std::memory_order_release);
        }
    }
    r.writers.fetch_sub(1, std::memory_order_acq_rel);
}

void RecordPerformanceTicks(int32_t curve, int64_t ticks)
{
    if (g_perfMonitors.load(std::memory_order_acquire) == 0) return;
    // Read when the monitor was created (main thread).
    const int64_t f = g_perfFrequency.load(std::memory_order_relaxed);
    if (f <= 0) return;
    const int64_t us = ticks / f * 1000000 + ticks % f * 1000000 / f;
    RecordPerformanceValue(curve, static_cast<int32_t>(us));
}

std::string PerformanceCurveName(int32_t curve, bool countMode)
{
    if (!PerfValidCurve(curve)) return {};
    if (countMode && curve >= 7 && curve <= 10) return halmora::FormatString("C %s", kPerfCurveNames[curve]);
    return kPerfCurveNames[curve];
}

namespace halmora::osal
{
PerfCurveRecorder& PerformanceRecorder(int32_t curve) { return g_perfRecorders[curve]; }

void CreatePerformanceRing(int32_t curve)
{
    if (!PerfValidCurve(curve)) return;
    auto& r = g_perfRecorders[curve];
    if (!r.ring.load())
    {
        auto* ring = new std::atomic<int32_t>[PERF_RING_CAPACITY];
        for (int32_t i = 0; i < PERF_RING_CAPACITY; ++i) ring[i].store(0, std::memory_order_relaxed);
        r.capacity = PERF_RING_CAPACITY;
        r.writeIndex.store(0);
        r.ring.store(ring, std::memory_order_release);
    }
    r.active.store(1, std::memory_order_release);
}

void FreePerformanceRing(int32_t curve)
{
    if (!PerfValidCurve(curve)) return;
    auto& r = g_perfRecorders[curve];
    if (!r.ring.load()) return;
    r.active.store(0, std::memory_order_release);
    // Waits (main thread) until no writer is inside; writers are short and never block.
    for (;;)
    {
        if (r.writers.fetch_add(1, std::memory_order_acq_rel) == 0)
        {
            delete[] r.ring.exchange(nullptr, std::memory_order_acq_rel);
            r.writers.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        r.writers.fetch_sub(1, std::memory_order_acq_rel);
    }
}

PerformanceGraphState::PerformanceGraphState()
{
    for (int32_t c = 0; c < PERF_CURVES; ++c) m_displays[static_cast<size_t>(c)].shown = c == PERF_CURVE_ASIO_TOTAL;
    LARGE_INTEGER f{};
    if (QueryPerformanceFrequency(&f)) g_perfFrequency.store(f.QuadPart, std::memory_order_relaxed);
    g_perfMonitors.fetch_add(1);
}

PerformanceGraphState::~PerformanceGraphState()
{
    g_perfMonitors.fetch_sub(1);
    FreeRings();
}

void PerformanceGraphState::ReadSettings(const std::string& path)
{
    const char* file = path.c_str();
    auto readInt = [file](const std::string& key, int32_t def) {
        return static_cast<int32_t>(GetPrivateProfileIntA("PerfGraph", key.c_str(), def, file));
    };
    m_dataLength = readInt("DataLen", 10000);
    if (m_dataLength < 2) m_dataLength = 2;
    m_autoScale = readInt("AutoScale", 1) != 0;
    for (int32_t s = 0; s < 3; ++s)
    {
        const int32_t c = readInt(FormatString("Graph%ld", s), m_slotCurves[static_cast<size_t>(s)]);
        if (PerfValidCurve(c)) m_slotCurves[static_cast<size_t>(s)] = c;
    }
    for (int32_t c = 0; c < PERF_CURVES; ++c)
    {
        auto& d = m_displays[static_cast<size_t>(c)];
        d.shown = readInt(FormatString("Activate%ld", c), c == PERF_CURVE_ASIO_TOTAL ? 1 : 0) != 0;
        char text[64];
        GetPrivateProfileStringA("PerfGraph", FormatString("Scale%ld", c).c_str(), "0.0", text, sizeof text, file);
        d.offset = static_cast<float>(std::atof(text));
    }
}

void PerformanceGraphState::WriteSettings(const std::string& path) const
{
    const char* file = path.c_str();
    auto write = [file](const std::string& key, const std::string& value) {
        WritePrivateProfileStringA("PerfGraph", key.c_str(), value.c_str(), file);
    };
    write("DataLen", FormatString("%ld", m_dataLength));
    write("AutoScale", FormatString("%d", m_autoScale ? 1 : 0));
    for (int32_t s = 0; s < 3; ++s) write(FormatString("Graph%ld", s), FormatString("%d", m_slotCurves[static_cast<size_t>(s)]));
    for (int32_t c = 0; c < PERF_CURVES; ++c)
    {
        const auto& d = m_displays[static_cast<size_t>(c)];
        write(FormatString("Activate%ld", c), FormatString("%d", d.shown ? 1 : 0));
        write(FormatString("Scale%ld", c), FormatString("%f", static_cast<double>(d.offset)));
    }
}

void PerformanceGraphState::AllocateRings()
{
    for (int32_t c = 0; c < PERF_CURVES; ++c)
    {
        auto& d = m_displays[static_cast<size_t>(c)];
        if (!d.shown) continue;
        if (!g_perfRecorders[c].ring.load()) CreatePerformanceRing(c);
        if (d.values.empty())
        {
            d.values.assign(static_cast<size_t>(m_dataLength), 0.0f);
            d.readPos = g_perfRecorders[c].writeIndex.load();
            d.writePos = 0;
            d.minPositive = -1.0f;
        }
    }
}

void PerformanceGraphState::FreeRings()
{
    for (int32_t c = 0; c < PERF_CURVES; ++c)
    {
        FreePerformanceRing(c);
        auto& d = m_displays[static_cast<size_t>(c)];
        d.values.clear();
        d.values.shrink_to_fit();
    }
    m_rescan = true;
}

PerformanceGraphState::TickResult PerformanceGraphState::OnTimer()
{
    TickResult result;
    float largestOverwritten = 0.0f, largestWritten = 0.0f;
    bool anyWritten = false;
    for (int32_t c = 0; c < PERF_CURVES; ++c)
    {
        auto& r = g_perfRecorders[c];
        auto& d = m_displays[static_cast<size_t>(c)];
        auto* ring = r.ring.load(std::memory_order_acquire);
        if (!ring || d.values.empty()) continue;
        const int32_t cap = r.capacity;
        const int32_t newest = r.writeIndex.load(std::memory_order_acquire);
        int32_t count = newest - d.readPos;
        if (count < 0) count += cap;
        const int32_t len = static_cast<int32_t>(d.values.size());
        if (count > len) count = len;
        int32_t pos = newest - count;
        if (pos < 0) pos += cap;
        const float oldMax = d.maxValue, oldMin = d.minPositive;
        for (int32_t i = 0; i < count; ++i)
        {
            const float v = static_cast<float>(ring[pos].load(std::memory_order_relaxed));
            if (++pos >= cap) pos = 0;
            if (v > d.maxValue) d.maxValue = v;
            if (v > 0.0f && (d.minPositive < 0.0f || v < d.minPositive)) d.minPositive = v;
            float& slot = d.values[static_cast<size_t>(d.writePos)];
            if (slot > largestOverwritten) largestOverwritten = slot;
            slot = v + d.offset;
            if (!anyWritten || slot > largestWritten) largestWritten = slot;
            anyWritten = true;
            if (++d.writePos >= len) d.writePos = 0;
        }
        d.readPos = newest;
        if (d.maxValue != oldMax || d.minPositive != oldMin) result.textsChanged = true;
    }
    if (m_autoScale)
    {
        if (largestOverwritten > 1000.0f && std::fabs(largestOverwritten - m_verticalMax) < 1e-6f) m_rescan = true;
        float largest = largestWritten;
        if (m_rescan)
        {
            largest = 0.0f;
            for (const auto& d : m_displays)
                for (float v : d.values) largest = std::fmax(largest, v);
            m_verticalMax = 0.0f;
            m_rescan = false;
        }
        if (largest > m_verticalMax) m_verticalMax = std::fmax(largest, 1000.0f);
        if (m_verticalMax < 1000.0f) m_verticalMax = 1000.0f;
        result.rangeChanged = true;
    }
    result.verticalMax = m_verticalMax;
    if (result.textsChanged)
        for (size_t s = 0; s < 3; ++s)
        {
            const auto& d = m_displays[static_cast<size_t>(m_slotCurves[s])];
            result.texts[s] = FormatString("%.0f / %.0f", static_cast<double>(d.maxValue), static_cast<double>(d.minPositive));
        }
    return result;
}

bool PerformanceGraphState::OtherSlotShows(int32_t slot, int32_t curve) const
{
    for (int32_t s = 0; s < 3; ++s)
        if (s != slot && m_slotCurves[static_cast<size_t>(s)] == curve) return true;
    return false;
}

void PerformanceGraphState::ShowCurve(int32_t curve, bool on)
{
    auto& d = m_displays[static_cast<size_t>(curve)];
    d.shown = on;
    if (on) AllocateRings();
    else g_perfRecorders[curve].active.store(0, std::memory_order_release);
}

void PerformanceGraphState::SetSlotCurve(int32_t slot, int32_t curve)
{
    const int32_t old = m_slotCurves[static_cast<size_t>(slot)];
    m_slotCurves[static_cast<size_t>(slot)] = curve;
    if (old != curve && !OtherSlotShows(slot, old)) ShowCurve(old, false);
    ShowCurve(curve, true);
}

void PerformanceGraphState::ClickSlot(int32_t slot, bool shift, bool ctrl)
{
    if (slot < 0 || slot > 2) return;
    const int32_t old = m_slotCurves[static_cast<size_t>(slot)];
    int32_t next = old;
    if (ctrl)
    {
        if (slot != 0) return;
        next = old == 0 ? 24 : old == 24 ? 0 : old;
    }
    else
        next = shift ? (old + PERF_CURVES - 1) % PERF_CURVES : (old + 1) % PERF_CURVES;
    SetSlotCurve(slot, next);
    if (slot == 0 && next == 24)
    {
        SetSlotCurve(1, 25);
        SetSlotCurve(2, 26);
    }
    else if (slot == 0 && next == 0)
    {
        SetSlotCurve(1, 4);
        SetSlotCurve(2, 3);
    }
}

void PerformanceGraphState::SetSlotRecording(int32_t slot, bool on)
{
    if (slot < 0 || slot > 2) return;
    const int32_t c = m_slotCurves[static_cast<size_t>(slot)];
    if (on) ShowCurve(c, true);
    else if (!OtherSlotShows(slot, c)) ShowCurve(c, false);
}

void PerformanceGraphState::Pause(bool down, bool shift)
{
    if (shift)
    {
        m_countMode = !m_countMode;
        return;
    }
    m_paused = down;
    for (int32_t c : m_slotCurves)
        if (g_perfRecorders[c].ring.load()) g_perfRecorders[c].active.store(down ? 0 : 1, std::memory_order_release);
}

// After a reset every slot curve is shown and recording again (one consistent state).
void PerformanceGraphState::Reset()
{
    FreeRings();
    for (int32_t c : m_slotCurves) m_displays[static_cast<size_t>(c)].shown = true;
    AllocateRings();
}

void PerformanceGraphState::SetOffset(int32_t slot, float offset)
{
    if (slot < 0 || slot > 2) return;
    m_displays[static_cast<size_t>(m_slotCurves[static_cast<size_t>(slot)])].offset = offset;
}

void PerformanceGraphState::SetDataLength(int32_t length)
{
    m_dataLength = length < 2 ? 2 : length;
    FreeRings();
    AllocateRings();
}

int32_t PerformanceGraphState::IntervalForKnob(int32_t position)
{
    return static_cast<int32_t>(std::pow(100.0, (100.0 - position) / 200.0) * 100.0);
}

void PerformanceGraphState::SetKnobPosition(int32_t position) { m_updateInterval = IntervalForKnob(position); }

std::string PerformanceGraphSettingsFile() { return GetUserContentPathString("PerfGraph.ini").str(); }

std::string DebugDialogSettingsFile(const char* fileName)
{
    // The settings lie in the user-content folder: the program's own folder is not writable.
    return GetUserContentPathString(fileName ? fileName : "yqdbgdlg.ini").str();
}

bool ReadDebugDialogPlacement(const std::string& file, int32_t number, RECT& placement)
{
    char text[128];
    const std::string section = FormatString("%s%ld", "dbgdlg_", number);
    if (GetPrivateProfileStringA(section.c_str(), "placement", "", text, sizeof text, file.c_str()) == 0) return false;
    int l, t, r, b;
    if (std::sscanf(text, "%d %d %d %d", &l, &t, &r, &b) != 4) return false;
    placement = RECT{l, t, r, b};
    return true;
}

void WriteDebugDialogState(const std::string& file, int32_t number, const RECT& placement, bool open)
{
    const std::string section = FormatString("%s%ld", "dbgdlg_", number);
    WritePrivateProfileStringA(section.c_str(), "placement",
                               FormatString("%d %d %d %d", placement.left, placement.top, placement.right, placement.bottom).c_str(),
                               file.c_str());
    WritePrivateProfileStringA(section.c_str(), "status", open ? "1" : "0", file.c_str());
}
} // namespace halmora::osal

bool IsDebugDialogClosed(int32_t number, const char* fileName)
{
    const std::string file = halmora::osal::DebugDialogSettingsFile(fileName);
    const std::string section = halmora::FormatString("%s%ld", "dbgdlg_", number);
    return GetPrivateProfileIntA(section.c_str(), "status", 0, file.c_str()) == 0;
}

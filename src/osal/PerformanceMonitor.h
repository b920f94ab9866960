// The performance monitor's headless half: the 32 curve recorders fed by real-time code and the
// state and rules of the monitor dialog (slots, displays, scaling, settings). The dialog itself
// (dialog 1801) draws this state.
//
// Recording runs on real-time threads and never allocates, locks or waits: a value that meets
// another writer, or a ring being freed, is dropped.
#pragma once

#include "platform/base/WinTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t PERF_CURVES = 32;
constexpr int32_t PERF_RING_CAPACITY = 10000;
constexpr int32_t PERF_CURVE_ASIO_TOTAL = 2;

// Any thread.
void RecordPerformanceValue(int32_t curve, int32_t value);
// Ticks of the performance counter, recorded in microseconds; nothing while no monitor exists.
void RecordPerformanceTicks(int32_t curve, int64_t ticks);
// The name of a curve ("Asio Total"); in count mode curves 7 to 10 get "C " in front.
std::string PerformanceCurveName(int32_t curve, bool countMode);

namespace halmora::osal
{
// Ring of one curve. Main thread creates and frees; recorders write.
struct PerfCurveRecorder
{
    std::atomic<std::atomic<int32_t>*> ring{nullptr};
    int32_t capacity = PERF_RING_CAPACITY;
    std::atomic<int32_t> writeIndex{0};
    std::atomic<int32_t> writers{0};
    std::atomic<uint8_t> active{0};
};
PerfCurveRecorder& PerformanceRecorder(int32_t curve);

// Main thread: creates the ring (active) when missing; frees it, waiting until no writer is inside.
void CreatePerformanceRing(int32_t curve);
void FreePerformanceRing(int32_t curve);

// The dialog's state. Creating one makes a monitor exist for RecordPerformanceTicks.
class PerformanceGraphState
{
public:
    struct CurveDisplay
    {
        std::vector<float> values; // empty: no display array
        int32_t readPos = 0;       // into the ring
        int32_t writePos = 0;      // into values
        float maxValue = 0.0f;
        float minPositive = -1.0f;
        float offset = 0.0f;
        bool shown = false;
    };
    struct TickResult
    {
        bool rangeChanged = false;
        float verticalMax = 0.0f;
        bool textsChanged = false;
        std::array<std::string, 3> texts; // "max / min" of the three slots
    };

    PerformanceGraphState();
    ~PerformanceGraphState();
    PerformanceGraphState(const PerformanceGraphState&) = delete;
    PerformanceGraphState& operator=(const PerformanceGraphState&) = delete;

    // Settings file "PerfGraph.ini" (PerformanceGraphSettingsFile()), section "PerfGraph".
    void ReadSettings(const std::string& path);
    void WriteSettings(const std::string& path) const;

    void AllocateRings();
    void FreeRings();
    TickResult OnTimer();

    // Slot button click (slot 0..2).
    void ClickSlot(int32_t slot, bool shift, bool ctrl);
    // The slot button's pressed state switches its curve's recording.
    void SetSlotRecording(int32_t slot, bool on);
    // "Pause": down stops the slot curves; with shift it switches the count mode instead.
    void Pause(bool down, bool shift);
    void Reset();
    void SetOffset(int32_t slot, float offset);
    void SetDataLength(int32_t length);
    void SetKnobPosition(int32_t position);
    void ToggleAutoScale() { m_autoScale = !m_autoScale; }

    int32_t SlotCurve(int32_t slot) const { return m_slotCurves[static_cast<size_t>(slot)]; }
    const CurveDisplay& Display(int32_t curve) const { return m_displays[static_cast<size_t>(curve)]; }
    int32_t DataLength() const { return m_dataLength; }
    int32_t UpdateInterval() const { return m_updateInterval; }
    bool AutoScale() const { return m_autoScale; }
    bool CountMode() const { return m_countMode; }
    float VerticalMax() const { return m_verticalMax; }

    // Timer interval in ms at a knob position: 100^((100 - p) / 200) * 100, truncated.
    static int32_t IntervalForKnob(int32_t position);

private:
    void ShowCurve(int32_t curve, bool on);
    void SetSlotCurve(int32_t slot, int32_t curve);
    bool OtherSlotShows(int32_t slot, int32_t curve) const;

    std::array<int32_t, 3> m_slotCurves{0, 1, 2};
    std::array<CurveDisplay, PERF_CURVES> m_displays{};
    int32_t m_dataLength = 10000;
    int32_t m_updateInterval = 100;
    bool m_autoScale = true;
    bool m_rescan = false;
    bool m_countMode = false;
    bool m_paused = false;
    float m_verticalMax = 1000.0f;
};
} // namespace halmora::osal

namespace halmora::osal
{
// "PerfGraph.ini" in the user-content folder (the program folder is not writable here).
std::string PerformanceGraphSettingsFile();
} // namespace halmora::osal

// ---- debug dialogs ----------------------------------------------------------------------
// Settings of the plain debug dialogs in "yqdbgdlg.ini", section "dbgdlg_<number>":
// `placement` "l t r b" and `status` 1 when the dialog was open at the end.
namespace halmora::osal
{
std::string DebugDialogSettingsFile(const char* fileName);
bool ReadDebugDialogPlacement(const std::string& file, int32_t number, RECT& placement);
void WriteDebugDialogState(const std::string& file, int32_t number, const RECT& placement, bool open);
} // namespace halmora::osal
// True when `status` of that dialog in the named file is 0 or missing.
bool IsDebugDialogClosed(int32_t number, const char* fileName);

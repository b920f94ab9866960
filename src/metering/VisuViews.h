// The meter views of an engine: the program's two engines keep the views that show their data,
// number them, find the most recently activated one, count them by meter kind, rebind them when
// the channel count changes and run the 30 ms main-thread step. A view that goes away is parked
// on a second list and deleted at the next walk, never during one. The views themselves (their
// windows and drawing) live in the meter views; this is the part the engine needs of them.
// Main thread.
#pragma once

#include "metering/VisuDataEngine.h"

#include <cstdint>
#include <vector>

namespace halmora
{
// Meter kinds.
enum : int32_t
{
    kMeterOscilloscope = 0,
    kMeterPhase = 1,
    kMeterPeak = 2,
    kMeterSpectroscope = 3,
    kMeterSpectrogram = 4,
    kMeterCorrelation = 6,
    kMeterDirection = 7,
    kMeterBit = 8,
    kMeterTuner = 9,
    kMeterSurround = 10,
    kMeterLoudness = 11,
};
constexpr uint32_t kMeterFlagLoudnessHold = 0x10000000; // a loudness view that holds its meter

// What the engine asks of a meter view.
class VisuPainter
{
public:
    virtual ~VisuPainter() = default;
    virtual int32_t MeterKind() const = 0;
    virtual uint32_t SettingsFlags() const = 0;
    virtual uint32_t ActivationStamp() const = 0;
    // The index of the engine its analyser reads (0 playback, 1 recording, -1 none).
    virtual int32_t SourceEngineIndex() const = 0;
    virtual bool RefreshTitle(bool show) = 0;
    virtual void Reset(bool reset, uint8_t extra) = 0;
    // Makes the analyser of its kind on `engine`; false when it cannot serve the kind.
    virtual bool Connect(CVisuDataEngine* engine, bool rateValid, int32_t ringFrames, int32_t channels,
                         uint32_t windowFlags) = 0;
    virtual bool Reinitialise(bool reset) = 0;
    // The settings of `kind` when the engine's state allows it; false otherwise.
    virtual bool LoadKind(int32_t kind) = 0;
    // The window is to be painted again.
    virtual void Invalidate() = 0;

    int32_t windowNumber = 0;
};

class CVisuMain : public CVisuDataEngine
{
public:
    explicit CVisuMain(int32_t type) : CVisuDataEngine(type) { SetFeedViewCount(0); }
    ~CVisuMain() override;

    // The program's engines with their views: 0 playback, 1 recording.
    static CVisuMain& Main(int32_t index);

    // The engine takes the view (it deletes it once removed); false for null or a view it has.
    bool AddPainter(VisuPainter* view);
    bool RemovePainter(VisuPainter* view);
    void DeleteRemovedPainters();
    void DeleteAllPainters();
    int32_t GetPainterCount() const override { return static_cast<int32_t>(m_views.size()); }
    // Views of `kind` (−1: all).
    int32_t CountPainters(int32_t kind) const;
    VisuPainter* FindPainter(int32_t number);
    // The view activated most recently after *stamp (which it updates); null when none.
    VisuPainter* GetMostRecentPainter(uint32_t* stamp);
    void RenumberPainters();
    void RebindPainters();
    // Resets (or refreshes) and redraws the views that read engine `sourceIndex` (−1: this one).
    int32_t RedrawPainters(bool reset, bool respectKinds, uint8_t extra, int32_t sourceIndex);
    bool ChangePainterKind(VisuPainter* view, int32_t kind);
    // The kind of a new window: the first of the usual order no view shows.
    int32_t ChooseNewMeterKind() const;
    bool CanAddPainter() const;
    // The titles are rebuilt at the next refresh.
    void MarkTitlesDirty() { m_titlesDirty = true; }
    // The 30 ms step: pending formats (views rebound when the channel count changed), titles,
    // repaints, then the parked analysers. True when views or parked analysers were active.
    bool RefreshViews();

private:
    std::vector<VisuPainter*> m_views;
    std::vector<VisuPainter*> m_removedViews;
    bool m_titlesDirty = false;
};
} // namespace halmora

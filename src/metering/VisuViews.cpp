#include "metering/VisuViews.h"

#include <algorithm>

namespace halmora
{
CVisuMain::~CVisuMain() { DeleteAllPainters(); }

CVisuMain& CVisuMain::Main(int32_t index) { return static_cast<CVisuMain&>(CVisuDataEngine::Instance(index)); }

bool CVisuMain::AddPainter(VisuPainter* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return false;
    m_views.push_back(view);
    SetFeedViewCount(static_cast<int32_t>(m_views.size()));
    std::erase(m_removedViews, view);
    RenumberPainters();
    return true;
}

bool CVisuMain::RemovePainter(VisuPainter* view)
{
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    const bool found = it != m_views.end();
    if (found)
    {
        m_views.erase(it);
        SetFeedViewCount(static_cast<int32_t>(m_views.size()));
        m_removedViews.push_back(view);
    }
    FreeRingIfUnused();
    RenumberPainters();
    return found;
}

void CVisuMain::DeleteRemovedPainters()
{
    while (!m_removedViews.empty())
    {
        VisuPainter* view = m_removedViews.front();
        m_removedViews.erase(m_removedViews.begin());
        delete view;
    }
}

void CVisuMain::DeleteAllPainters()
{
    std::vector<VisuPainter*> views;
    views.swap(m_views);
    SetFeedViewCount(0);
    for (VisuPainter* view : views)
        delete view;
    DeleteRemovedPainters();
}

int32_t CVisuMain::CountPainters(int32_t kind) const
{
    if (kind == -1)
        return static_cast<int32_t>(m_views.size());
    return static_cast<int32_t>(
        std::count_if(m_views.begin(), m_views.end(), [kind](const VisuPainter* v) { return v && v->MeterKind() == kind; }));
}

VisuPainter* CVisuMain::FindPainter(int32_t number)
{
    DeleteRemovedPainters();
    for (VisuPainter* view : m_views)
        if (view && view->windowNumber == number)
            return view;
    return nullptr;
}

VisuPainter* CVisuMain::GetMostRecentPainter(uint32_t* stamp)
{
    DeleteRemovedPainters();
    VisuPainter* best = nullptr;
    uint32_t bestStamp = stamp ? *stamp : 0;
    for (VisuPainter* view : m_views)
        if (view && view->ActivationStamp() > bestStamp)
        {
            best = view;
            bestStamp = view->ActivationStamp();
        }
    if (best && stamp)
        *stamp = bestStamp;
    return best;
}

void CVisuMain::RenumberPainters()
{
    int32_t number = 0;
    for (VisuPainter* view : m_views)
        if (view)
        {
            view->windowNumber = ++number;
            view->RefreshTitle(true);
        }
}

void CVisuMain::RebindPainters()
{
    DeleteRemovedPainters();
    for (VisuPainter* view : m_views)
    {
        if (!view)
            continue;
        const int32_t kind = view->MeterKind();
        if (kind == kMeterPhase)
            view->Reset(true, 0);
        else if (kind == kMeterPeak || kind == kMeterSurround || kind == kMeterLoudness)
        {
            if (view->Connect(this, true, RingFrames(), Channels(), 1))
                view->RefreshTitle(true);
            view->Reinitialise(true);
        }
    }
}

int32_t CVisuMain::RedrawPainters(bool reset, bool respectKinds, uint8_t extra, int32_t sourceIndex)
{
    DeleteRemovedPainters();
    const int32_t own = IndexOfType(Type());
    const int32_t source = sourceIndex == -1 ? own : sourceIndex;
    int32_t redrawn = 0;
    for (VisuPainter* view : m_views)
    {
        if (!view || view->SourceEngineIndex() != source)
            continue;
        bool resetThis = reset;
        if (respectKinds)
        {
            if (view->MeterKind() == kMeterSpectrogram)
                continue;
            if (view->MeterKind() == kMeterLoudness && (view->SettingsFlags() & kMeterFlagLoudnessHold))
                resetThis = false;
        }
        view->Reset(resetThis, extra);
        view->RefreshTitle(true);
        view->Invalidate();
        ++redrawn;
    }
    // Playback views may read the recording engine.
    if (sourceIndex == -1 && Type() == 2 && GetReaderCount() > 0)
        redrawn += Main(0).RedrawPainters(reset, respectKinds, extra, 1);
    return redrawn;
}

bool CVisuMain::ChangePainterKind(VisuPainter* view, int32_t kind)
{
    if (!view || view->MeterKind() == kind || !view->LoadKind(kind))
        return false;
    if (!view->Connect(this, true, RingFrames(), Channels(), 1))
        return false;
    view->RefreshTitle(true);
    return true;
}

int32_t CVisuMain::ChooseNewMeterKind() const
{
    static constexpr int32_t kOrder[] = {kMeterPeak, kMeterSpectroscope, kMeterPhase, kMeterOscilloscope,
                                         kMeterSpectrogram, kMeterCorrelation, kMeterDirection, kMeterTuner,
                                         kMeterBit};
    if (m_views.empty())
        return kMeterPeak;
    for (const int32_t kind : kOrder)
        if (CountPainters(kind) == 0)
            return kind;
    return kMeterPeak;
}

bool CVisuMain::CanAddPainter() const
{
    if (Type() == 1)
        return true;
    return Type() == 2 && m_views.size() < 5;
}

bool CVisuMain::RefreshViews()
{
    int32_t active = 0;
    if (!m_views.empty() || !m_removedViews.empty() || GetReaderCount() > 0)
    {
        DeleteRemovedPainters();
        const int32_t before = Channels();
        active += Refresh();
        if (Channels() != before)
            RebindPainters();
        for (VisuPainter* view : m_views)
        {
            if (!view)
                continue;
            if (m_titlesDirty)
                view->RefreshTitle(true);
            view->Invalidate();
        }
        m_titlesDirty = false;
        return static_cast<int32_t>(m_views.size()) + active > 0;
    }
    active += Refresh();
    return active > 0;
}
} // namespace halmora

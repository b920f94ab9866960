#include "metering/VisuBinding.h"

#include "metering/VisuViews.h"

#include "model/program/CurrentProject.h"
#include "model/records/SampleInfo.h"

#include <array>
#include <unordered_map>

namespace halmora
{
namespace
{
// The selections live here rather than in the project record: copies of a project record (undo
// steps) must not share or free them.
struct ProjectSelections
{
    std::array<VisuMeterSelection, 2> records;
    std::array<bool, 2> present{};
};

std::unordered_map<const ProjektInfo*, ProjectSelections>& Table()
{
    static std::unordered_map<const ProjektInfo*, ProjectSelections> table;
    return table;
}

VisuMeterSelection* FindSelection(const ProjektInfo* project, int32_t index)
{
    if (!project || index < 0 || index > 1)
        return nullptr;
    const auto it = Table().find(project);
    if (it == Table().end() || !it->second.present[static_cast<size_t>(index)])
        return nullptr;
    return &it->second.records[static_cast<size_t>(index)];
}

// A change of the playback source is remembered in the selection of the project the meters
// were bound to.
void RememberPlaybackSource(const ProjektInfo* bound, int32_t track, int32_t pair)
{
    if (VisuMeterSelection* s = FindSelection(bound, kVisuPlaybackSelection))
    {
        s->track = track >= 0 ? track : kVisuNotSelected;
        s->outputPair = track >= 0 ? kVisuNotSelected : pair;
    }
}
} // namespace

void VisuCreateProjectSelection(ProjektInfo* project, int32_t index)
{
    if (!project || index < 0 || index > 1)
        return;
    ProjectSelections& entry = Table()[project];
    entry.present[static_cast<size_t>(index)] = true;
    VisuMeterSelection& s = entry.records[static_cast<size_t>(index)];
    s = VisuMeterSelection{};
    // A project with a surround master bus would meter that bus; the model has none yet.
    s.outputPair = CVisuDataEngine::Instance(0).GetSelectedOutput();
}

bool VisuHasProjectSelection(const ProjektInfo* project, int32_t index)
{
    return FindSelection(project, index) != nullptr;
}

const VisuMeterSelection* VisuGetProjectSelection(const ProjektInfo* project, int32_t index)
{
    return FindSelection(project, index);
}

bool VisuApplyProjectSelection(ProjektInfo* project, int32_t index)
{
    const VisuMeterSelection* s = FindSelection(project, index);
    if (!project || !s)
        return false;
    if (index == kVisuRecordingSelection)
    {
        CVisuDataEngine::Instance(1).SetSourceProject(project);
        return true;
    }
    const VisuMeterSelection copy = *s;
    CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    if (copy.track >= 0)
        engine.SelectTrack(project, copy.track, true);
    else
        // Without a pair of its own the project keeps the pair shown now (never another
        // project's track).
        engine.SelectOutput(copy.outputPair != kVisuNotSelected ? copy.outputPair : engine.GetSelectedOutput());
    engine.SetSourceProject(project);
    return true;
}

bool VisuBindProject(ProjektInfo* project)
{
    if (!project || CVisuDataEngine::Instance(0).GetSourceProject() == project)
        return false;
    if (!VisuHasProjectSelection(project, kVisuPlaybackSelection))
        VisuCreateProjectSelection(project, kVisuPlaybackSelection);
    VisuApplyProjectSelection(project, kVisuPlaybackSelection);
    return true;
}

void VisuRebindCurrentTrack(ProjektInfo* project, bool redrawAll)
{
    CVisuMain& playback = CVisuMain::Main(0);
    if (!project || playback.GetPainterCount() == 0)
        return;
    if (VisuBindProject(project))
    {
        // The shown track, or (when the model has one) the surround master bus.
        const int32_t index = playback.GetSelectedTrack(project);
        const SampleInfo* track = index >= 0 ? GetTrackByIndex(project, index) : nullptr;
        if (track && track->si_Channels > 0 && playback.SetChannelLayout(track->si_Channels, true))
            playback.RebindPainters();
    }
    if (redrawAll)
    {
        CVisuMain::Main(0).RedrawPainters(true, false, 0, -1);
        CVisuMain::Main(1).RedrawPainters(true, false, 0, -1);
    }
}

void VisuForgetProject(ProjektInfo* project)
{
    if (!project)
        return;
    for (int32_t i = 0; i < 2; ++i)
        if (CVisuDataEngine::Instance(i).GetSourceProject() == project)
            CVisuDataEngine::Instance(i).SetSourceProject(nullptr);
    Table().erase(project);
}

void VisuSelectOutputPair(int32_t pair)
{
    CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    const ProjektInfo* bound = engine.GetSourceProject();
    engine.SelectOutput(pair);
    RememberPlaybackSource(bound, -1, pair);
}

void VisuSelectTrackSource(ProjektInfo* project, int32_t track, bool force)
{
    CVisuDataEngine::Instance(0).SelectTrack(project, track, force);
    RememberPlaybackSource(project, track, -1);
}

int32_t VisuGetSelectedOutput() { return CVisuDataEngine::Instance(0).GetSelectedOutput(); }

int32_t VisuGetSelectedTrack(const ProjektInfo* project)
{
    return CVisuDataEngine::Instance(0).GetSelectedTrack(project);
}

void VisuArmPlaybackStart() { CVisuDataEngine::Instance(0).Arm(); }
} // namespace halmora

#include "effects/EffectServicesInstall.h"
#include "effects/EffectArrayOps.h"
#include "effects/EffectDataPaths.h"
#include "effects/EffectHostBar.h"
#include "model/effectchains/EffectDataFiles.h"

#include "effects/EffectSettings.h"
#include "effects/EffectSetup.h"
#include "effects/ObjectEffectSettings.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/program/Notifications.h"
#include "model/program/NotifySignals.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EffectsServices.h"
#include "platform/base/Pending.h"
#include "projectio/ZezEffects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace halmora::effects
{
namespace
{
// ---- the project file's effect arrays ------------------------------------------------------

// A track's or object's array, made with one position when missing and asked for.
IAudioEffect** HolderArray(IAudioEffect**& array, LONG& held, int32_t* count, bool create)
{
    if (array == nullptr && create)
    {
        array = static_cast<IAudioEffect**>(std::calloc(1, sizeof(IAudioEffect*)));
        held = array != nullptr ? 1 : 0;
    }
    *count = held;
    return array;
}

// The array of a record and the format its effects are made with; null when it has none and
// none can be made.
IAudioEffect** FxArrayFor(ProjektInfo* projekt, int32_t owner, void* record, int32_t* count, EffectFormat* format,
                          bool create)
{
    switch (owner)
    {
    case ZEZ_EFFECTS_MASTER:
    {
        int32_t* n = nullptr;
        IAudioEffect*** array = GetMasterFxChain(projekt, &n);
        if (array == nullptr)
            return nullptr;
        if (*array == nullptr && create)
            InitProjectMasterChain(projekt);
        *count = *n;
        *format = MakeMasterEffectFormat(projekt);
        return *array;
    }
    case ZEZ_EFFECTS_TRACK:
    {
        auto* track = static_cast<SampleInfo*>(record);
        *format = MakeTrackEffectFormat(projekt);
        return HolderArray(track->si_EffectChains, track->si_EffectChainCount, count, create);
    }
    case ZEZ_EFFECTS_OBJECT:
    {
        auto* object = static_cast<PlayListEntry*>(record);
        *format = MakeObjectEffectFormat(projekt);
        return HolderArray(object->ple_EffectChain, object->ple_EffectCount, count, create);
    }
    default: return nullptr;
    }
}

int32_t FxReadEffectArray(ProjektInfo* projekt, int32_t owner, void* record, const BYTE* data, size_t size)
{
    int32_t count = 0;
    EffectFormat format;
    IAudioEffect** array = FxArrayFor(projekt, owner, record, &count, &format, true);
    if (array == nullptr || count <= 0)
        return -1;
    MemoryRiffFile file(data, size);
    MMCKINFO list = file.WholeList();
    MarkEffectArrayLoading(array, count, true);
    const int32_t ok = ReadEffectArrayChunk(&file, &list, array, count, &format);
    MarkEffectArrayLoading(array, count, false);
    if (owner == ZEZ_EFFECTS_OBJECT && ok)
        static_cast<PlayListEntry*>(record)->ple_Flags2 |= PLE_F2_EFFECTS;
    return ok ? 1 : 0;
}

int32_t FxWriteEffectArray(ProjektInfo* projekt, int32_t owner, void* record, HMMIO file)
{
    int32_t count = 0;
    EffectFormat format;
    IAudioEffect** array = FxArrayFor(projekt, owner, record, &count, &format, false);
    if (array == nullptr)
        return 1;
    MmioRiffFile riff(file);
    return WriteEffectArrayChunk(&riff, array, count, 0);
}

void FxFinishLoad(ProjektInfo* projekt)
{
    CompleteMasterAudioFX(projekt, true);
    // Effects whose data file was not loaded lose the index; the managers note the file name
    // the project was loaded under, so the next save knows whether it changed.
    ValidateEffectFileRefs(projekt);
    UpdateStoredProjectNames(projekt);
    // The effects' audio files are checked (the user is asked for missing ones); what was
    // relocated goes to the log.
    CheckEffectDataPaths(projekt);
    LogRelocations(projekt);
    // The editors that were open when the project was saved open again.
    ReopenEffectEditorsAfterLoad(projekt, true, true);
}

// ---- objects' stretch settings: the model's questions answered by the object's carrier effects --

void FxSetStretchFactor(PlayListEntry* object, float value, DWORD option)
{
    SetObjectVolume(object, value, option, nullptr);
}

// The stretch-curve option is the tempo-automation switch of the tempo-pitch effect.
void FxSetStretchCurveOption(ProjektInfo* projekt, PlayListEntry* object, bool on)
{
    SetObjectStretchOptions(object, 0x100, on, kObjFxCreate, projekt);
}

void FxSetStretchMode(PlayListEntry* object, DWORD mode, DWORD option)
{
    SetObjectStretchMode(object, static_cast<int32_t>(mode), option, nullptr);
}
} // namespace

seams::EffectsServices ProvidedEffectsServices()
{
    seams::EffectsServices s{};
    s.setStretchFactor = FxSetStretchFactor;
    s.setStretchCurveOption = FxSetStretchCurveOption;
    s.setStretchMode = FxSetStretchMode;
    s.setObjectVolume = SetObjectVolume;
    s.readEffectArray = FxReadEffectArray;
    s.writeEffectArray = FxWriteEffectArray;
    s.finishProjectLoad = FxFinishLoad;
    // The host bars refresh their Automation buttons when a track's automation mode changed
    // (notification 39; a track's fires no signal, an object's is followed through its signal).
    s.effectHostBarTrack = [](ProjektInfo*, SampleInfo*, int32_t type)
    { HostBarModel::NotifyAutomationModeChanged(type); };
    return s;
}

void ConnectEffectSignals()
{
    // Effect editors follow the changes of their tracks, the host bars those of objects;
    // connected once however often start-up runs.
    static const bool connected = []
    {
        model::TrackChangedSignal().connect(
            [](ProjektInfo* projekt, SampleInfo* track, NotifyType type, NotifySource)
            { OnTrackChangedForEffects(projekt, track, NotifyNumber(type)); });
        // The host bars refresh their Automation buttons when an object's automation mode
        // changed (notification 39).
        model::ObjectChangedSignal().connect([](ProjektInfo*, PlayListEntry*, NotifyType type)
                                             { HostBarModel::NotifyAutomationModeChanged(NotifyNumber(type)); });
        return true;
    }();
    (void)connected;
}
} // namespace halmora::effects

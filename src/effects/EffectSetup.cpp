#include "effects/EffectSetup.h"

#include "devices/LowLatencyMonitor.h"
#include "dsp/EngineFormat.h"
#include "effects/AudioEffChain.h"
#include "effects/ObjectEffectSettings.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectChainRelease.h"
#include "model/program/CurrentProject.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace fxsetup_detail
{
constexpr int32_t kObjectDefault[] = {150, 15, 247, 193, 194, 203, 353, 363, 239, 102,
                                      234, 237, 235, 238, 242, 241, 240, 157, 246, 41};
constexpr int32_t kObjectExtra[] = {243, 247, 193, 194, 201, 350, 362, 239, 102,
                                    234, 237, 235, 238, 242, 241, 240, 246, 41};
constexpr int32_t kTrackDefault[] = {193, 194, 201, 350, 362, 239, 102, 234, 237, 235, 242, 241, 240, 246, 41};
constexpr int32_t kMasterSlots[] = {193, 194, 239, 102, 242, 241, 353, 350, 246, 303, 236, 234, 240, 237, 203, 201, 363, 362};
constexpr int32_t kMasterExcluded[] = {235};
constexpr int32_t kMasterOrder[] = {193, 194, 234, 235, 203, 353, 363, 239, 102, 305, 303,
                                    302, 242, 241, 240, 236, 237, 246, 304, 306, 149};

struct IdList
{
    const int32_t* ids;
    int32_t count;
};

IdList ListOf(int32_t list)
{
    switch (list)
    {
    case kEffectListObjectExtra: return {kObjectExtra, static_cast<int32_t>(std::size(kObjectExtra))};
    case kEffectListTrackDefault: return {kTrackDefault, static_cast<int32_t>(std::size(kTrackDefault))};
    case kEffectListMasterSlots: return {kMasterSlots, static_cast<int32_t>(std::size(kMasterSlots))};
    case kEffectListMasterExcluded: return {kMasterExcluded, static_cast<int32_t>(std::size(kMasterExcluded))};
    case kEffectListMasterOrder: return {kMasterOrder, static_cast<int32_t>(std::size(kMasterOrder))};
    default: return {nullptr, 0};
    }
}

bool ListHasBase(const int32_t* ids, int32_t count, int32_t id)
{
    const int32_t base = GetEffectBaseType(id);
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] != 0 && GetEffectBaseType(ids[i]) == base)
            return true;
    return false;
}

// The object being built (InitObjectAudioFX); DropEmptyObjectChains leaves it alone.
PlayListEntry* g_objectBeingBuilt = nullptr;
// Class-4 members met while object chains were built with the walk flag.
int32_t g_containerMembersMet = 0;

// A fresh array of one empty entry, or null (count 0).
IAudioEffect** NewArray(int32_t* count)
{
    auto** array = static_cast<IAudioEffect**>(std::calloc(1, sizeof(IAudioEffect*)));
    *count = array != nullptr ? 1 : 0;
    return array;
}

EffectFormat BaseFormat(const ProjektInfo* project, uint32_t kind, int32_t contextKind)
{
    const halmora::seams::PlaybackServices& engine = halmora::seams::Playback();
    const bool floatEngine = halmora::EngineIsFloat();
    EffectFormat f;
    f.flags = kind;
    f.blockSize = engine.blockFrames() * (floatEngine ? 8 : 4);
    f.minBlockSize = -1;
    f.sampleRate = project != nullptr && project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100;
    f.channelCount = 1;
    f.contextKind = contextKind;
    f.sampleFormatWord = static_cast<uint8_t>(floatEngine ? AE_SF_FLOAT_STEREO : AE_SF_INT16_STEREO);
    return f;
}

bool IsResampleType(int32_t type)
{
    return type == 150 || type == 158 || type == 156;
}

bool IsAudioSource(const PlayListEntry* object)
{
    return object != nullptr && object->ple_SI != nullptr && (object->ple_SI->si_Flags & 0x8003) != 0;
}

template <class Fn>
void ForEachEntry(IAudioEffect** array, int32_t count, Fn fn)
{
    for (int32_t i = 0; array != nullptr && i < count; ++i)
        if (array[i] != nullptr)
            fn(array[i], i);
}

// Every master, track (unless excluded) and audio-object chain of a project.
template <class Fn>
void ForEachProjectChain(ProjektInfo* project, bool skipMarkedTracks, Fn fn)
{
    if (project == nullptr)
        return;
    int32_t count = 0;
    ForEachEntry(GetMasterChains(project, &count), count, [&](IAudioEffect* e, int32_t) { fn(e); });
    for (ListNode* n = GetHead(&project->pi_Tracks); n != nullptr; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        (void)skipMarkedTracks; // the channel flag that exempts a track belongs to the mixer
        ForEachEntry(track->si_EffectChains, track->si_EffectChainCount, [&](IAudioEffect* e, int32_t) { fn(e); });
        for (ListNode* o = GetHead(&track->si_Objects); o != nullptr; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            if (object->ple_SI != nullptr && (object->ple_SI->si_Flags & 0x3) != 0)
                ForEachEntry(object->ple_EffectChain, object->ple_EffectCount, [&](IAudioEffect* e, int32_t) { fn(e); });
        }
    }
}
} // namespace fxsetup_detail

using namespace fxsetup_detail;

// ---- lists -------------------------------------------------------------------------------

int32_t GetEffectIdList(int32_t index, int32_t list)
{
    const IdList l = ListOf(list);
    return index >= 0 && index < l.count ? l.ids[index] : 0;
}

int32_t GetEffectIdListLength(int32_t list)
{
    return ListOf(list).count;
}

const int32_t* GetObjectDefaultEffectIds(int32_t* count)
{
    if (count != nullptr)
        *count = static_cast<int32_t>(std::size(kObjectDefault));
    return kObjectDefault;
}

int32_t GetEffectBaseType(int32_t id)
{
    if (id >= 21 && id <= 39)
        return 21;
    if (id >= 40 && id <= 59)
        return 40;
    return id;
}

int32_t GetCombinedRestorationType(int32_t id)
{
    if (id >= 200 && id <= 202)
        return 203;
    if (id >= 350 && id <= 352)
        return 353;
    if (id >= 360 && id <= 362)
        return 363;
    return id;
}

int32_t GetRestorationGroup(int32_t id)
{
    if ((id >= 211 && id <= 220) || (id >= 221 && id <= 230))
        return 210;
    const int32_t combined = GetCombinedRestorationType(id);
    return combined != id ? combined : 0;
}

int32_t CountIdInList(int32_t id, int32_t list)
{
    const IdList l = ListOf(list);
    int32_t n = 0;
    for (int32_t i = 0; i < l.count; ++i)
        if (l.ids[i] != 0 && GetEffectBaseType(l.ids[i]) == GetEffectBaseType(id))
            ++n;
    return n;
}

bool IsEffectIdInChainOrder(int32_t id, int32_t ownerKind)
{
    id = GetCombinedRestorationType(id);
    switch (ownerKind)
    {
    case kEffectOwnerObject:
        return ListHasBase(kObjectDefault, static_cast<int32_t>(std::size(kObjectDefault)), id) ||
               CountIdInList(id, kEffectListObjectExtra) > 0;
    case kEffectOwnerTrack:
        return std::find(std::begin(kTrackDefault), std::end(kTrackDefault), id) != std::end(kTrackDefault);
    case kEffectOwnerMaster: return CountIdInList(id, kEffectListMasterOrder) > 0;
    default: return false;
    }
}

// ---- formats -----------------------------------------------------------------------------

EffectFormat MakeMasterEffectFormat(const ProjektInfo* project)
{
    return BaseFormat(project, AE_KIND_PULL, kEffectOwnerMaster);
}

EffectFormat MakeObjectEffectFormat(const ProjektInfo* project)
{
    return BaseFormat(project, AE_KIND_PULL, 4);
}

EffectFormat MakeTrackEffectFormat(const ProjektInfo* project)
{
    return BaseFormat(project, AE_KIND_ASYNCH, kEffectOwnerTrack);
}

EffectFormat MakeTrackInputEffectFormat(const ProjektInfo* project)
{
    return BaseFormat(project, AE_KIND_ASYNCH, 4);
}

// ---- arrays ------------------------------------------------------------------------------

IAudioEffect*** GetMasterFxChain(ProjektInfo* project, int32_t** count, bool force)
{
    if (count != nullptr)
        *count = nullptr;
    if (project == nullptr || (project->pi_Kind != PI_KIND_ZEZ && !force))
        return nullptr;
    if (count != nullptr)
        *count = &project->pi_MasterEffectCount;
    return &project->pi_MasterEffects;
}

IAudioEffect** GetMasterChains(ProjektInfo* project, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    if (project == nullptr || project->pi_Kind != PI_KIND_ZEZ || project->pi_MasterEffects == nullptr)
        return nullptr;
    if (count != nullptr)
        *count = project->pi_MasterEffectCount;
    return project->pi_MasterEffects;
}

IAudioEffect** GetTrackChains(SampleInfo* track, int32_t* count)
{
    if (count != nullptr)
        *count = track != nullptr && track->si_EffectChains != nullptr ? track->si_EffectChainCount : 0;
    return track != nullptr ? track->si_EffectChains : nullptr;
}

IAudioEffect** GetObjectChains(PlayListEntry* object, int32_t* count)
{
    if (count != nullptr)
        *count = object != nullptr && object->ple_EffectChain != nullptr ? object->ple_EffectCount : 0;
    return object != nullptr ? object->ple_EffectChain : nullptr;
}

// ---- building ----------------------------------------------------------------------------

void InitMasterAudioFXChain(IAudioEffect*** array, int32_t* count, ProjektInfo* project)
{
    if (array == nullptr || count == nullptr)
        return;
    EffectFormat format = MakeMasterEffectFormat(project);
    if (project == nullptr)
        format.sampleRate = 0; // no project: the format carries no rate
    if (*array == nullptr)
    {
        *array = NewArray(count);
        if (*array == nullptr)
            return;
    }
    std::vector<int32_t> ids;
    for (int32_t id : kMasterOrder)
        if (CountIdInList(id, kEffectListMasterSlots) == 0 && CountIdInList(id, kEffectListMasterExcluded) == 0)
            ids.push_back(id);
    std::vector<IAudioEffect*> taken;
    TakeChainEntries(*array, *count, taken);
    ReleaseTakenChains(taken);
    for (int32_t i = 0; i < *count; ++i)
    {
        IAudioEffect* chain = CreateEffectChainFromTypes(ids.data(), static_cast<int32_t>(ids.size()), &format, nullptr);
        LockPlay play(true);
        (*array)[i] = chain;
    }
}

void InitProjectMasterChain(ProjektInfo* project)
{
    int32_t* count = nullptr;
    IAudioEffect*** array = GetMasterFxChain(project, &count);
    if (array != nullptr)
        InitMasterAudioFXChain(array, count, project);
}

void CompleteMasterAudioFX(ProjektInfo* project, bool prune)
{
    int32_t* count = nullptr;
    IAudioEffect*** array = GetMasterFxChain(project, &count);
    if (array == nullptr)
        return;
    IAudioEffect* chain = *array != nullptr && *count > 0 ? (*array)[0] : nullptr;
    if (chain != nullptr && prune)
        ForEachEntry(*array, *count, [](IAudioEffect* e, int32_t) { e->RemoveUnusedEffects(0); });
    if (chain == nullptr)
    {
        InitMasterAudioFXChain(array, count, nullptr);
        return;
    }
    for (int32_t id : kMasterOrder)
    {
        if (CountIdInList(id, kEffectListMasterSlots) != 0 || CountIdInList(id, kEffectListMasterExcluded) != 0)
            continue;
        chain->BeginEffectWalk();
        IAudioEffect* found = chain->FindEffect(id, 0x40);
        if (found == nullptr && GetEffectBaseType(id) != id)
            found = chain->FindEffect(GetEffectBaseType(id), 0x40);
        chain->EndEffectWalk();
        if (found != nullptr)
            continue;
        EffectFormat format = *chain->GetFormat();
        format.host = nullptr;
        if (IAudioEffect* e = CreateAudioEffect(id, &format, 0))
            if (chain->AddEffect(e) < 0)
                e->Release();
    }
}

void InitTrackAudioFX(ProjektInfo* project, SampleInfo*, IAudioEffect** holder, const int32_t* ids, int32_t count,
                      uint32_t flags)
{
    if (holder == nullptr)
        return;
    EffectFormat format = (flags & 0x2) ? MakeTrackInputEffectFormat(project) : MakeTrackEffectFormat(project);
    IAudioEffect* fresh = nullptr;
    if (count == 0)
        fresh = CreateAudioEffect(1, &format, 0);
    else if (count == -1)
        fresh = CreateEffectChainFromTypes(kTrackDefault, static_cast<int32_t>(std::size(kTrackDefault)), &format,
                                           nullptr);
    else if (ids != nullptr && count > 0)
        fresh = CreateEffectChainFromTypes(ids, count, &format, nullptr);
    const halmora::seams::PlaybackServices& engine = halmora::seams::Playback();
    const bool hadChain = *holder != nullptr;
    if (fresh != nullptr && !hadChain && format.blockSize > 0)
    {
        const bool lowLatency = format.reserved20 != 0;
        if ((flags & 0x1) || (!engine.isPlaying() && !lowLatency))
        {
            if (fresh->GetContextKind() == -1)
                fresh->SetFormatFromSource(&format, 1, false);
        }
        else
            engine.attachChainToEngine(fresh, &format, 0);
    }
    // The old chain leaves the holder under the play lock and goes once nothing renders it.
    IAudioEffect* old = nullptr;
    {
        LockPlay play(true);
        old = *holder;
        *holder = fresh;
    }
    ReleaseChainWhenIdle(old);
}

void InitTrackChannelChains(ProjektInfo* project, SampleInfo* track, const int32_t* ids, int32_t count)
{
    if (track == nullptr)
        return;
    if (ids == nullptr)
        FreeTrackChannelChains(track, 0);
    if (track->si_EffectChains == nullptr)
    {
        int32_t n = 0;
        track->si_EffectChains = NewArray(&n);
        track->si_EffectChainCount = n;
        if (track->si_EffectChains == nullptr)
            return;
    }
    InitTrackAudioFX(project, track, &track->si_EffectChains[0], ids, count, 0);
}

void InitObjectAudioFX(ProjektInfo* project, PlayListEntry* object, const int32_t* ids, int32_t count, bool walk)
{
    if (project == nullptr || object == nullptr || project->pi_Kind != PI_KIND_ZEZ)
        return;
    EffectFormat format = MakeObjectEffectFormat(project);
    g_objectBeingBuilt = object;
    if (object->ple_EffectChain == nullptr)
    {
        int32_t n = 0;
        object->ple_EffectChain = NewArray(&n);
        object->ple_EffectCount = n;
        if (object->ple_EffectChain == nullptr)
        {
            g_objectBeingBuilt = nullptr;
            return;
        }
        object->ple_Flags2 |= PLE_F2_EFFECTS;
    }
    std::vector<IAudioEffect*> taken;
    TakeChainEntries(object->ple_EffectChain, object->ple_EffectCount, taken);
    ReleaseTakenChains(taken);
    const halmora::seams::PlaybackServices& engine = halmora::seams::Playback();
    for (int32_t i = 0; i < object->ple_EffectCount; ++i)
    {
        IAudioEffect* chain = nullptr;
        if (count == -1)
            chain = CreateEffectChainFromTypes(kObjectDefault, static_cast<int32_t>(std::size(kObjectDefault)), &format,
                                               nullptr);
        else if (count == 0)
            chain = CreateAudioEffect(1, &format, 0);
        else if (ids != nullptr && count > 0)
        {
            chain = CreateEffectChainFromTypes(ids, count, &format, nullptr);
            EnsureResamplerConverter(chain);
        }
        if (chain == nullptr)
            continue;
        int32_t in = 0;
        int32_t out = 0;
        if (ObjectSampleFormats(object, &in, &out, 0) == 0)
            chain->SetupChannels(true, in, out);
        if ((engine.isPlaying() || format.reserved20 != 0) &&
            engine.startObjectChain(chain, &format, i, object) == 1)
            chain->NotifySwitchOn(0);
        if (walk)
        {
            chain->BeginEffectWalk();
            for (IAudioEffect* e = chain->FindEffect(4, 0x40); e != nullptr; e = chain->FindNextEffect(4, 0x40))
            {
                if (e->GetEffectClass() == 4)
                    ++g_containerMembersMet;
                else
                    e->Dispatch(8, nullptr, nullptr, 0, 0.0f);
            }
            chain->EndEffectWalk();
        }
        LockPlay play(true);
        object->ple_EffectChain[i] = chain;
    }
    g_objectBeingBuilt = nullptr;
}

int32_t CountObjectChainEffects(PlayListEntry* object)
{
    if (object == nullptr)
        return -1;
    int32_t n = 0;
    ForEachEntry(object->ple_EffectChain, object->ple_EffectCount, [&n](IAudioEffect* chain, int32_t) {
        if (chain->GetEffectClass() == AE_CLASS_CHAIN)
        {
            chain->RemoveUnusedEffects(0);
            n += chain->GetEffectCount();
        }
    });
    return n;
}

void DropEmptyObjectChains(PlayListEntry* object, bool allow)
{
    if (!allow || object == nullptr || object == g_objectBeingBuilt || (object->ple_Flags & 0x4000000) != 0)
        return;
    if (object->ple_EffectChain != nullptr && CountObjectChainEffects(object) == 0)
        FreeObjectChains(object);
}

// ---- questions ---------------------------------------------------------------------------

bool IsChainInOrder(IAudioEffect* chain, const int32_t* ids, int32_t count)
{
    if (chain == nullptr || ids == nullptr)
        return true;
    const auto positionOf = [&](int32_t type) {
        for (int32_t i = 0; i < count; ++i)
            if (ids[i] != 0 && GetEffectBaseType(ids[i]) == GetEffectBaseType(type))
                return i;
        return -1;
    };
    bool ordered = true;
    int32_t previous = -1;
    chain->BeginEffectWalk();
    for (IAudioEffect* e = chain->FindEffect(4, 8 | 0x40); e != nullptr && ordered; e = chain->FindNextEffect(4, 8 | 0x40))
    {
        const int32_t at = positionOf(e->GetEffectType());
        if (at < 0)
            continue;
        ordered = at > previous;
        previous = at;
    }
    chain->EndEffectWalk();
    return ordered;
}

int32_t CountChainSlotsNeedingAttention(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t,
                                        bool reorder)
{
    int32_t n = 0;
    const auto countEmpty = [&n](IAudioEffect** array, int32_t count) {
        for (int32_t i = 0; array != nullptr && i < count; ++i)
            if (array[i] == nullptr)
                ++n;
    };
    int32_t count = 0;
    IAudioEffect** master = GetMasterChains(project, &count);
    countEmpty(master, count);
    IAudioEffect** trackChains = GetTrackChains(track, &count);
    countEmpty(trackChains, count);
    // The offline processing slots belong to the edit operations, which keep none yet.
    IAudioEffect** objectChains = GetObjectChains(object, &count);
    int32_t defaults = 0;
    const int32_t* ids = GetObjectDefaultEffectIds(&defaults);
    for (int32_t i = 0; objectChains != nullptr && i < count; ++i)
    {
        IAudioEffect* chain = objectChains[i];
        if (chain != nullptr && IsChainInOrder(chain, ids, defaults))
            continue;
        ++n;
        if (chain != nullptr && reorder)
        {
            chain->SetEffectOrder(ids, defaults);
            chain->ApplyEffectOrder();
            chain->SetEffectOrder(nullptr, 0);
        }
    }
    return n;
}

bool IsMasterEffect(ProjektInfo* project, IAudioEffect* effect)
{
    int32_t count = 0;
    IAudioEffect** master = GetMasterChains(project, &count);
    if (effect == nullptr || master == nullptr || count < 1 || master[0] == nullptr)
        return false;
    if (master[0] == effect)
        return true;
    IAudioEffect* chain = master[0];
    bool found = false;
    chain->BeginEffectWalk();
    for (IAudioEffect* e = chain->FindEffect(effect->GetEffectType(), 8 | 0x40); e != nullptr && !found;
         e = chain->FindNextEffect(effect->GetEffectType(), 8 | 0x40))
        found = e == effect;
    chain->EndEffectWalk();
    return found;
}

bool GetMasterVolumePan(ProjektInfo* project, float* volume, float* pan, uint32_t flags)
{
    int32_t count = 0;
    IAudioEffect** master = GetMasterChains(project, &count);
    if (master == nullptr || count < 1 || master[0] == nullptr)
    {
        if (volume != nullptr)
            *volume = 1.0f;
        if (pan != nullptr)
            *pan = 0.0f;
        return false;
    }
    return GetChainVolumePan(master, volume, pan, flags);
}

float GetMasterVolume(ProjektInfo* project, uint32_t flags)
{
    float volume = 1.0f;
    GetMasterVolumePan(project, &volume, nullptr, flags);
    return volume;
}

// ---- sample formats ----------------------------------------------------------------------

int32_t ObjectSampleFormats(PlayListEntry* object, int32_t* inputCode, int32_t* outputCode, uint32_t)
{
    if (object == nullptr)
        return AE_ERR_FAILED;
    int32_t in = AE_SF_INT16_STEREO;
    int32_t out = AE_SF_INT16_STEREO;
    IAudioEffect* chain = object->ple_EffectChain != nullptr && object->ple_EffectCount > 0 ? object->ple_EffectChain[0]
                                                                                             : nullptr;
    if (halmora::EngineIsFloat())
    {
        out = AE_SF_FLOAT_STEREO;
        const ProjektInfo* source = object->ple_SourceProjekt;
        const auto* first = source != nullptr ? static_cast<const SampleInfo*>(GetHead(&source->pi_Tracks)) : nullptr;
        bool converter = false;
        if (chain != nullptr)
        {
            chain->BeginEffectWalk();
            IAudioEffect* e = chain->FindEffect(15, 0x40);
            chain->EndEffectWalk();
            converter = e != nullptr && e->IsProcessingEnabled();
        }
        if ((first != nullptr && first->si_Bits == 32) || (object->ple_Flags3 & (0x20 | 0x21000000)) != 0 ||
            !converter || (source != nullptr && source->pi_Kind == PI_KIND_ZEZ))
            in = AE_SF_FLOAT_STEREO;
    }
    if (in == AE_SF_INT16_STEREO && chain != nullptr)
    {
        int32_t rate = 44100;
        chain->GetFormatValue(1, &rate);
        const ProjektInfo* source = object->ple_SourceProjekt;
        if (source != nullptr && rate != source->pi_SampleRate)
        {
            chain->BeginEffectWalk();
            IAudioEffect* invisible = chain->FindEffect(156, 0x40);
            chain->EndEffectWalk();
            if (invisible != nullptr && invisible->GetParameterValueById(22) > 0.5f)
                in = AE_SF_FLOAT_STEREO;
        }
    }
    if (inputCode != nullptr)
        *inputCode = in;
    if (outputCode != nullptr)
        *outputCode = out;
    return in == 0 || out == 0 ? AE_ERR_STATE : 0;
}

bool EnsureEffectSampleFormats(IAudioEffect* effect, int32_t contextType, ProjektInfo* project, SampleInfo*,
                               PlayListEntry* object)
{
    if (effect == nullptr)
        return false;
    int32_t in = 0;
    int32_t out = 0;
    effect->GetFormatValue(4, &in);
    effect->GetFormatValue(5, &out);
    if (in != 0 && out != 0)
        return true;
    in = out = 0;
    switch (contextType)
    {
    case 2: ObjectSampleFormats(object, &in, &out, 0); break;
    case 3: in = out = MakeTrackEffectFormat(project).sampleFormatWord; break;
    case 4:
    case 6: in = out = MakeMasterEffectFormat(project).sampleFormatWord; break;
    case 12: in = out = MakeTrackInputEffectFormat(project).sampleFormatWord; break;
    default: break;
    }
    if (in != 0)
        effect->SetFormatValue(4, in);
    if (out != 0)
        effect->SetFormatValue(5, out);
    return in != 0 && out != 0;
}

int32_t AlignNewObjectEffect(PlayListEntry* object, IAudioEffect** array, IAudioEffect* effect)
{
    if (object == nullptr)
        return AE_ERR_FAILED;
    if (array == nullptr)
        array = object->ple_EffectChain;
    IAudioEffect* chain = array != nullptr && object->ple_EffectCount > 0 ? array[0] : nullptr;
    if (chain != nullptr)
    {
        if (chain->TestStateFlag(EFFECT_LOCAL_PLAYING))
        {
            if (effect == nullptr)
                return 0;
            if (!effect->TestStateFlag(EFFECT_LOCAL_PLAYING))
                chain->SetupChannels(true, 0, 0);
        }
        else
        {
            int32_t in = 0;
            int32_t out = 0;
            if (ObjectSampleFormats(object, &in, &out, 0) == 0)
            {
                chain->SetFormatValue(4, in);
                chain->SetFormatValue(5, out);
            }
            chain->SetupChannels(true, 0, 0);
        }
    }
    if (effect == nullptr)
        return 0;
    int32_t in = 0;
    int32_t out = 0;
    effect->GetFormatValue(4, &in);
    effect->GetFormatValue(5, &out);
    return in != 0 && out != 0 ? 0 : AE_ERR_STATE;
}

void ApplyEffectDefaults(IAudioEffect* effect, int32_t context, int32_t variant)
{
    if (effect == nullptr || context != kEffectOwnerOffline)
        return;
    if (effect->GetEffectType() == 240 && effect->GetParameterValueById(1016) < -0.5f)
        effect->SetParameterValueById(1016, 0.0f, false);
    if (effect->GetEffectType() == 102 && variant == 8)
    {
        effect->SetParameterValueById(14, 0.0f, false);
        effect->SetParameterValueById(13, 5.0f, false);
        effect->SetParameterValueById(11, 10.0f, false);
        effect->SetParameterValueById(15, 2.0f, false);
        effect->SetParameterValueById(1, 2.0f, false);
        for (int32_t id : {24, 34, 44, 54, 64})
            effect->SetParameterValueById(id, 1.0f, false);
        effect->ParameterChanged(-1);
        effect->SetActive(true, false, false);
        effect->SetBypass(false, false, false);
    }
}

// ---- project-wide passes -----------------------------------------------------------------

void StopEffectProcessing(ProjektInfo* project)
{
    if (project == nullptr)
        return;
    if (!halmora::GetLowLatencyMonitorMode(project))
    {
        int32_t count = 0;
        ForEachEntry(GetMasterChains(project, &count), count, [](IAudioEffect* e, int32_t) {
            if (e->TestStateFlag(EFFECT_LOCAL_PLAYING))
                e->LocalPlayStop();
        });
    }
    LockListAccess list(true, 0);
    for (ListNode* n = GetHead(&project->pi_Tracks); n != nullptr; n = GetSucc(n))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(n)->si_Objects); o != nullptr; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            if (object->ple_SI == nullptr || (object->ple_SI->si_Flags & 0x3) == 0)
                continue;
            ForEachEntry(object->ple_EffectChain, object->ple_EffectCount, [](IAudioEffect* e, int32_t) {
                if (e->TestStateFlag(EFFECT_LOCAL_PLAYING))
                    e->LocalPlayStop();
            });
        }
}

void SwitchOffAllEffects(ProjektInfo* project)
{
    ForEachProjectChain(project, true, [](IAudioEffect* e) { e->SetActive(false, false, true); });
}

void RestoreAllEffects(ProjektInfo* project)
{
    ForEachProjectChain(project, true, [](IAudioEffect* e) { e->RestoreActive(); });
}

bool BeginObjectChainEdit(IAudioEffect** array, int32_t count, bool take)
{
    bool any = false;
    for (int32_t i = 0; array != nullptr && i < count; ++i)
    {
        if (array[i] == nullptr)
            continue;
        any = true;
        {
            LockPlay play(true);
            array[i]->CreateTwin(&array[i]);
        }
        array[i]->TakeModified(take, true);
    }
    return any;
}

void EndObjectChainEdit(IAudioEffect** array, int32_t count, bool keep, int32_t mode, bool clear)
{
    for (int32_t i = 0; array != nullptr && i < count; ++i)
    {
        IAudioEffect* e = array[i];
        if (e == nullptr || !e->HasTwin())
            continue;
        const bool take = keep != clear;
        bool changed = keep;
        if (!changed && mode == 1)
            changed = e->TakeModified(take, true);
        else if (!changed && mode >= 2)
            changed = e->TakeWasReset(take) || e->TakeModified(take, true);
        LockPlay play(true);
        if (changed)
            e->DeleteTwin();
        else if (IAudioEffect* reverted = e->RevertToTwin())
            array[i] = reverted;
    }
}

void ResetAndSwitchOff(IAudioEffect* effect, int32_t)
{
    if (effect == nullptr)
        return;
    effect->Clone(0); // held until the posted call ran
    PostDeferredCall(
        [effect] {
            effect->Reset();
            effect->SetActive(false, false, false);
            effect->Release();
        },
        0);
}

void ReleaseEffectPointer(IAudioEffect** effect)
{
    if (effect == nullptr || *effect == nullptr)
        return;
    (*effect)->Release();
    *effect = nullptr;
}

bool EnsureResamplerConverter(IAudioEffect* chain)
{
    if (chain == nullptr)
        return false;
    chain->BeginEffectWalk();
    IAudioEffect* resampler = chain->FindEffect(150, 0x40);
    if (resampler == nullptr)
        resampler = chain->FindEffect(158, 0x40);
    if (resampler == nullptr)
        resampler = chain->FindEffect(156, 0x40);
    IAudioEffect* converter = chain->FindEffect(15, 0x40);
    chain->EndEffectWalk();
    if (resampler == nullptr)
    {
        if (converter == nullptr)
            return true;
        return chain->RemoveEffect(converter, true) == 0;
    }
    if (converter == nullptr)
    {
        EffectFormat format = *chain->GetFormat();
        converter = CreateAudioEffect(15, &format, 0);
        if (converter == nullptr || chain->InsertEffect(converter, resampler, true) < 0)
            return false;
    }
    // The converter must follow the resampler directly.
    for (int32_t i = 0, n = chain->GetEffectCount(); i + 1 < n; ++i)
        if (chain->GetEffectAt(i) == resampler)
            return chain->GetEffectAt(i + 1) == converter;
    return false;
}

bool InstallStretchEffect(IAudioEffect* effect, IAudioEffect** effects, int32_t count)
{
    if (effect == nullptr || effects == nullptr)
        return false;
    IAudioEffect* chain = nullptr;
    for (int32_t i = 0; i < count && chain == nullptr; ++i)
        if (effects[i] != nullptr && effects[i]->GetEffectClass() == AE_CLASS_CHAIN)
            chain = effects[i];
    if (chain == nullptr)
        return false;
    if (chain->GetEffectOrder(nullptr, 0) <= 0)
    {
        int32_t n = 0;
        const int32_t* ids = GetObjectDefaultEffectIds(&n);
        chain->SetEffectOrder(ids, n);
    }
    chain->BeginEffectWalk();
    IAudioEffect* container = chain->FindEffect(150, 0x40);
    chain->EndEffectWalk();
    if (container == nullptr)
        return false;
    if (std::fabs(effect->GetParameterValueById(0) - 1.0f) > 1e-6f)
        effect->SetParameterValueById(0, 1.0f);
    const bool resample = effect->GetEffectType() == 149;
    if (!resample && std::fabs(effect->GetParameterValueById(1)) <= 1e-6f)
        effect->SetParameterValueById(1, 0.0f);
    container->SetParameterValueById(5, resample ? 1.0f : 0.0f);
    if (effect->IsProcessingEnabled() && !effect->CanProcessAlone())
        effect->SetActive(false);
    container->BeginEffectWalk();
    IAudioEffect* same = container->FindEffect(effect->GetEffectType(), 0x40);
    container->EndEffectWalk();
    if (same == effect)
        return true; // installed already
    // The container holds a reference of its own: the caller keeps the effect it passed.
    IAudioEffect* copy = effect->Clone(0);
    if (copy == nullptr)
        return false;
    LockPlay play(true);
    if (same != nullptr)
        return container->ReplaceEffectWith(same, copy, true, true) != nullptr;
    if (container->AddEffect(copy) < 0)
    {
        copy->Release();
        return false;
    }
    return true;
}

#include "effects/EffectOwners.h"

#include "effects/ObjectEffectSettings.h"
#include "model/base/ExecListOps.h"
#include "model/effectchains/EffectTypes.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/program/CurrentProject.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"
#include "platform/res/StringTable.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
constexpr int32_t kContainerClass = 4;
constexpr uint32_t kSearchContainers = 0x100;
constexpr uint32_t kSkipHidden = 8;
constexpr uint32_t kTrackMasterLast = 0x800;

std::string OwnersText(uint32_t id)
{
    char text[256] = "";
    return LoadStringA(nullptr, id, text, sizeof text) > 0 ? std::string(text) : std::string();
}

bool HoldsEffect(IAudioEffect* chain, IAudioEffect* effect, uint32_t flags, bool containers)
{
    chain->BeginEffectWalk();
    bool found = false;
    const int32_t count = chain->GetEffectCount();
    for (int32_t i = 0; i < count && !found; ++i)
    {
        IAudioEffect* member = chain->GetEffectAt(i);
        if (member == nullptr || ((flags & kSkipHidden) && member->TestEffectFlags(AE_FLAG_HIDDEN)))
            continue;
        if (member == effect)
            found = true;
        else if (member->GetEffectClass() == AE_CLASS_CHAIN ||
                 (member->GetEffectClass() == kContainerClass && containers))
            found = HoldsEffect(member, effect, flags, containers);
    }
    chain->EndEffectWalk();
    return found;
}

bool ArrayHoldsEffect(IAudioEffect** array, int32_t count, IAudioEffect* effect, uint32_t flags)
{
    for (int32_t i = 0; array != nullptr && i < count; ++i)
        if (array[i] != nullptr && ChainContainsEffect(array[i], effect, flags))
            return true;
    return false;
}

bool IsMasterTrack(const ProjektInfo* project, const SampleInfo* track)
{
    return project != nullptr && track->si_MixerChannel != nullptr &&
           track->si_MixerChannel == project->pi_MasterChannel;
}

// The context text of a kind and, for tracks and objects, what follows it.
void TitleParts(int32_t kind, int32_t trackIndex, IAudioEffect* effect, std::string* context, std::string* trackPart,
                std::string* objectName)
{
    static const struct
    {
        int32_t kind;
        uint32_t text;
    } kContexts[] = {{1, 875}, {2, 876}, {3, 877}, {4, 878}, {5, 879}, {6, 1152}, {8, 1216}, {10, 877}};
    for (const auto& row : kContexts)
        if (row.kind == kind)
            *context = OwnersText(row.text);
    if (kind == kTitleObject)
        FindObjectOfEffect(effect, nullptr, 0, objectName, nullptr);
    if ((kind == kTitleTrack || kind == kTitleSideChain) && trackIndex >= 0)
    {
        ProjektInfo* active = GetActiveProject();
        SampleInfo* track = active != nullptr ? GetTrackByIndex(active, trackIndex) : nullptr;
        char number[24];
        if (track == nullptr)
        {
            std::snprintf(number, sizeof number, " %d", trackIndex + 1);
            *trackPart = number;
        }
        else if (IsMasterTrack(active, track))
            *context = OwnersText(878);
        else
        {
            if (track->si_TrackFlags & SIT_FOLDER)
                *context = "Folder";
            std::snprintf(number, sizeof number, " %d ", track->si_Index + 1);
            *trackPart = std::string(number) + "\"" + (track->si_Name != nullptr ? track->si_Name : "") + "\"";
        }
        if (kind == kTitleSideChain)
            *trackPart += "  Side Chain";
    }
}
} // namespace

void SetEffectDialogTitle(std::string& title, int32_t kind, int32_t trackIndex, IAudioEffect* effect,
                          const char* extra)
{
    // A sample or a selection named by the caller goes in brackets at the end; any other
    // extra text names the context of kinds without their own.
    const bool bracket = extra != nullptr && (std::strstr(extra, "smpl") != nullptr || std::strstr(extra, " | "));
    std::string context;
    std::string trackPart;
    std::string objectName;
    TitleParts(kind, trackIndex, effect, &context, &trackPart, &objectName);
    const bool ownContext = !context.empty();
    if (!ownContext && extra != nullptr && !bracket && kind != kTitleBatch)
        context = extra;
    if (!context.empty() || (!objectName.empty() && kind != kTitleBatch))
    {
        if (kind == kTitleBatch)
            title = context;
        else
        {
            if (!context.empty())
            {
                const size_t cut = title.find(" - " + context);
                if (cut != std::string::npos)
                    title.erase(cut);
                title += " - " + context;
            }
            title += trackPart;
            if (!objectName.empty())
                title += (context.empty() ? "" : " ") + objectName;
            if (effect != nullptr)
            {
                const int32_t type = effect->GetEffectType();
                if ((type == 202 || type == 352 || type == 362) && effect->GetParameterValueById(54) > 0.5f)
                    title += " (" + OwnersText(1726) + ")";
            }
        }
    }
    if (bracket)
        title += std::string(" [") + extra + "]";
}

int32_t GetEffectHelpId(int32_t kind, int32_t base)
{
    static const int32_t kTopics[] = {0,    169,  568,  1694, 2896, 2895, 2232, 2173, 2195, 2187, 2192, 5168, 1832, 2150,
                                      5169, 1565, 2194, 2887, 2857, 2897, 5169, 2857, 0,    2900, 2902, 2196, 5179};
    if (kind <= 0 || kind >= static_cast<int32_t>(std::size(kTopics)) || kTopics[kind] == 0)
        return 0;
    return base == -1 ? kTopics[kind] : kTopics[kind] + base;
}

bool ChainContainsEffect(IAudioEffect* chain, IAudioEffect* effect, uint32_t flags)
{
    if (chain == nullptr || effect == nullptr)
        return false;
    if (chain == effect)
        return true;
    const bool containers = (flags & kSearchContainers) ||
                            (chain->TestEffectFlags(AE_FLAG_OWN_CHANNELS) && effect->GetEffectClass() != kContainerClass);
    return HoldsEffect(chain, effect, flags, containers);
}

bool TrackContainsEffect(IAudioEffect* effect, SampleInfo* track)
{
    return track != nullptr && ArrayHoldsEffect(track->si_EffectChains, track->si_EffectChainCount, effect, kSkipHidden);
}

bool TrackHasEffectArray(const SampleInfo* track)
{
    return track != nullptr && track->si_EffectChains != nullptr && track->si_EffectChainCount > 0;
}

PlayListEntry* FindObjectOfEffect(IAudioEffect* effect, ProjektInfo* project, uint32_t flags, std::string* name,
                                  SampleInfo** track)
{
    if (project == nullptr)
        project = GetActiveProject();
    if (effect == nullptr || project == nullptr)
        return nullptr;
    for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o != nullptr; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            if (!ArrayHoldsEffect(object->ple_EffectChain, object->ple_EffectCount, effect, flags))
                continue;
            if (name != nullptr)
                *name = std::string("\"") + (object->ple_Name != nullptr ? object->ple_Name : "") + "\"";
            if (track != nullptr)
                *track = static_cast<SampleInfo*>(t);
            return object;
        }
    return nullptr;
}

SampleInfo* FindTrackOfEffect(IAudioEffect* effect, ProjektInfo* project, uint32_t flags)
{
    if (project == nullptr)
        project = GetActiveProject();
    if (effect == nullptr || project == nullptr)
        return nullptr;
    if (flags & 0x1000)
        HALMORA_PENDING("FindTrackOfEffect: side-chain source tracks (the mixer's flag 0x800)");
    SampleInfo* master = nullptr;
    for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
    {
        auto* track = static_cast<SampleInfo*>(t);
        if ((flags & kTrackMasterLast) && IsMasterTrack(project, track))
            master = track;
        else if (TrackContainsEffect(effect, track))
            return track;
    }
    return master != nullptr && TrackContainsEffect(effect, master) ? master : nullptr;
}

IAudioEffect* GetObjectEffectAt(PlayListEntry* object, int32_t index)
{
    if (!IsAudioObject(object) || object->ple_EffectChain == nullptr)
        return nullptr;
    if (index < 0)
        index = 0;
    return index < object->ple_EffectCount ? object->ple_EffectChain[index] : nullptr;
}

void MarkObjectEffectRestart(PlayListEntry* object, int32_t index)
{
    IAudioEffect* effect = GetObjectEffectAt(object, index);
    if (effect != nullptr && effect->TestStateFlag(EFFECT_LOCAL_PLAYING))
        effect->SetStateFlag(EFFECT_OBJECT_RESTART);
}

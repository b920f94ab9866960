#include "effects/ObjectEffectSettings.h"
#include "model/base/ProgramState.h"

#include "effects/AudioEffect.h"
#include "effects/AudioHost.h"
#include "effects/EffectSetup.h"
#include "effects/NotifyAccess.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/store/seams/ProjectLength.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace objfx_detail
{
void WriteClamped(IAudioEffect* e, int32_t id, float value, bool clamp)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (clamp && e->GetParameterRangeById(id, &minimum, &maximum, nullptr) != 0)
        value = std::fmin(std::fmax(value, minimum), maximum);
    e->SetParameterValueById(id, value, true);
}

void Notify(PlayListEntry* object, int32_t kind)
{
    ObjectHandle handle;
    handle.start = object->ple_StartZeit;
    handle.end = object->ple_EndZeit;
    handle.sourceStart = object->ple_SourceStart;
    handle.sourceEnd = object->ple_SourceEnd;
    handle.object = object;
    NotifyDispatchObject(9, &handle, kind);
}

bool Changed(bool changed, PlayListEntry* object, int32_t kind)
{
    if (changed)
        Notify(object, kind);
    return changed;
}
} // namespace objfx_detail

using namespace objfx_detail;

// ---- writing -----------------------------------------------------------------------------

bool SetChainVolumePan(IAudioEffect** chains, float volume, float pan, uint32_t flags)
{
    IAudioEffect* chain = Chain0(chains);
    if (chain == nullptr)
        return false;
    if (ObjNear(volume, 1.0f))
        volume = 1.0f;
    if (ObjNear(pan, 0.0f))
        pan = 0.0f;
    IAudioEffect* target = nullptr;
    if ((flags & kObjFxInvisible156) && !(flags & kObjFxContainer150))
        target = MemberOfType(chain, 156);
    else
    {
        IAudioEffect* container = MemberOfType(chain, 150);
        if (container == nullptr)
            return false;
        if (flags & kObjFxForce149)
        {
            container->SetParameterValueById(5, 1.0f, true);
            target = MemberOfType(container, 149);
        }
        else if (flags & (kObjFxForce148 | kObjFxForce148b))
        {
            container->SetParameterValueById(5, 0.0f, true);
            target = MemberOfType(container, 148);
        }
        else
            target = WorkingEffect(container);
    }
    if (target == nullptr)
        return false;
    bool changed = false;
    if (!(flags & kObjFxPanOnly) && HasParameter(target, 0))
    {
        const float old = target->GetParameterValueById(0);
        if (std::fabs(old - volume) >= 1e-6f)
        {
            const bool clamp = !(flags & kObjFxNoClamp) && !(HasParameter(target, 25) && target->GetParameterValueById(25) > 0.5f);
            WriteClamped(target, 0, volume, clamp);
            if (std::fabs(target->GetParameterValueById(0) - old) > 1e-6f)
            {
                chain->SetStateFlag(EFFECT_OBJECT_RESTART);
                changed = true;
            }
        }
    }
    if (!(flags & kObjFxVolumeOnly) && HasParameter(target, 1) && !ObjNear(target->GetParameterValueById(1), pan))
    {
        WriteClamped(target, 1, pan, true);
        changed = true;
    }
    if (flags & kObjFxCreate)
    {
        const bool wanted = target->CanProcessAlone();
        if (target->IsActive() != wanted)
        {
            target->SetActive(wanted);
            changed = true;
        }
        if (target->IsActive() && target->IsBypassed())
            target->SetBypass(false);
    }
    return changed;
}

IAudioEffect* FindOrCreateObjectChainEffect(PlayListEntry* object, int32_t type, bool create, ProjektInfo* project)
{
    if (object == nullptr)
        return nullptr;
    if (project == nullptr)
        project = FindProjectOfObject(object);
    IAudioEffect* chain = Chain0(ChainsOf(object));
    if (chain == nullptr)
    {
        if (!create)
            return nullptr;
        InitObjectAudioFX(project, object, &type, 1, true);
        return MemberOfType(Chain0(ChainsOf(object)), type);
    }
    if (IAudioEffect* found = MemberOfType(chain, type))
        return found;
    if (!create)
        return nullptr;
    // Made where the default order of object chains puts it.
    int32_t count = 0;
    const int32_t* ids = GetObjectDefaultEffectIds(&count);
    chain->SetEffectOrder(ids, count);
    chain->BeginEffectWalk();
    IAudioEffect* made = chain->FindEffect(GetEffectBaseType(type), 8);
    chain->EndEffectWalk();
    chain->SetEffectOrder(nullptr, 0);
    return made != nullptr && made->GetEffectType() == type ? made : nullptr;
}

bool ObjectEffectParameter(PlayListEntry* object, int32_t type, int32_t parameter, float* value)
{
    IAudioEffect* effect = FindOrCreateObjectChainEffect(object, type, false, nullptr);
    if (effect == nullptr || !HasParameter(effect, parameter))
        return false;
    if (value != nullptr)
        *value = effect->GetParameterValueById(parameter);
    return true;
}

namespace objfx_detail
{
// The carrier a setter needs, made and filled from the fields when missing. *made tells a
// new carrier.
IAudioEffect* Carrier(PlayListEntry* object, int32_t type, bool create, uint32_t flags, ProjektInfo* project, bool* made)
{
    *made = false;
    if (IAudioEffect* found = MemberOfType(Chain0(ChainsOf(object)), type))
        return found;
    if (!create || type != 150)
        return nullptr;
    IAudioEffect* carrier = FindOrCreateObjectChainEffect(object, 150, true, project);
    if (carrier == nullptr)
        return nullptr;
    AlignNewObjectEffect(object, nullptr, carrier);
    SyncObjectEffectSettings(object, 0, flags & kObjFxCreate);
    *made = true;
    return carrier;
}

void AfterSpeedChange(PlayListEntry* object, float oldVolume, uint32_t flags, ProjektInfo* project)
{
    const float now = GetObjectVolume(object, flags);
    if (std::fabs(now - oldVolume) < 1e-6f || (flags & kObjFxNoProjectUpdate))
        return;
    if (project == nullptr)
        project = FindProjectOfObject(object);
    const bool waveView = project != nullptr && project->pi_Kind == PI_KIND_ZEZ && (project->pi_Flags & PI_F_WAVE_VIEW);
    uint32_t mode = waveView ? 0x11 : 1;
    if (flags & kObjFxNoClamp)
        mode |= 0x80;
    halmora::seams::ObjectEditor().updateObjectStretch(project, object, now, mode, 1.0f);
    if (waveView)
    {
        auto* first = static_cast<SampleInfo*>(GetHead(&project->pi_Tracks));
        auto* last = first != nullptr ? static_cast<PlayListEntry*>(GetTail(&first->si_Objects)) : nullptr;
        if (last != nullptr)
            halmora::seams::SetProjectLength(project, last->ple_EndZeit);
        ++project->pi_Changes;
    }
    if ((flags & kObjFxRepaint) && project != nullptr)
        halmora::model::PostChange(
            halmora::model::Change::OfView(project, halmora::model::kViewWindow, nullptr, 0, 1));
}
} // namespace objfx_detail

bool SetObjectVolumePan(PlayListEntry* object, float volume, float pan, uint32_t flags, ProjektInfo* project)
{
    if (object == nullptr)
        return false;
    const bool panOnly = (flags & kObjFxPanOnly) != 0;
    const bool volumeOnly = (flags & kObjFxVolumeOnly) != 0;
    const bool force = (flags & kObjFxForce) != 0;
    const float oldVolume = GetObjectVolume(object, flags);
    if (volumeOnly && !force && ObjNear(oldVolume, volume))
    {
        // The effects already play at this speed: only the field may need it.
        if (ObjNear(object->ple_StretchFactor, volume) || ObjNear(volume, 0.0f) ||
            ((flags & kObjFxNoProjectUpdate) && object->ple_Name != nullptr && object->ple_Name[0] != '\0'))
            return false;
        object->ple_StretchFactor = volume;
        return true;
    }
    const float oldPan = GetObjectPan(object, flags);
    if (panOnly && !force && ObjNear(oldPan, pan))
        return false;
    const bool fieldDiffered = !ObjNear(object->ple_StretchFactor, volume);
    if (!panOnly)
        object->ple_StretchFactor = volume;
    const bool needed = (flags & kObjFxCreate) &&
                        ((!panOnly && std::fabs(volume - 1.0f) >= 1e-6f) ||
                         (!volumeOnly && ((object->ple_StretchSwitches & 0x4) || std::fabs(pan) >= 1e-6f)));
    const int32_t carrierType = (flags & kObjFxInvisible156) && !(flags & kObjFxContainer150) ? 156 : 150;
    bool made = false;
    IAudioEffect* carrier = Carrier(object, carrierType, needed, flags, project, &made);
    bool result = made;
    if (carrier == nullptr)
    {
        if ((flags & (kObjFxFamily140 | kObjFxContainer150)) && !panOnly && !ObjNear(volume, 0.0f))
            result = fieldDiffered;
    }
    else
        result = SetChainVolumePan(ChainsOf(object), volume, pan, flags) || result;
    if (!panOnly)
        AfterSpeedChange(object, oldVolume, flags, project);
    if (flags & (kObjFxForce149 | kObjFxForce148 | kObjFxForce148b))
        SyncObjectStretchFlags(object);
    if (result && !(flags & kObjFxKeepChangeMark))
        object->ple_Flags3 &= ~kChangeMark;
    return result;
}

bool SetObjectVolume(PlayListEntry* object, float volume, uint32_t flags, ProjektInfo* project)
{
    return Changed(SetObjectVolumePan(object, volume, 0.0f, (flags & ~kObjFxPanOnly) | kObjFxVolumeOnly, project),
                   object, 1);
}

bool SetObjectPan(PlayListEntry* object, float pan, uint32_t flags, ProjektInfo* project)
{
    return Changed(SetObjectVolumePan(object, 0.0f, pan, (flags & ~kObjFxVolumeOnly) | kObjFxPanOnly, project), object,
                   2);
}

bool SetChainStretchParams(IAudioEffect** chains, int32_t mode, float stretch, float pitch, uint32_t switchBits,
                           int32_t optionWord, float formant, bool on, uint32_t flags)
{
    IAudioEffect* chain = Chain0(chains);
    IAudioEffect* container = MemberOfType(chain, 150);
    if (container == nullptr)
        return false;
    bool changed = false;
    const auto writeMode = [&](IAudioEffect* e, float value) {
        float minimum = 0.0f;
        float maximum = 0.0f;
        if (e == nullptr || e->GetParameterRangeById(3, &minimum, &maximum, nullptr) == 0)
            return;
        if (value < minimum - 0.1f || value > maximum + 0.1f || std::fabs(e->GetParameterValueById(3) - value) <= 1e-6f)
            return;
        e->SetParameterValueById(3, value, true);
        chain->SetStateFlag(EFFECT_OBJECT_RESTART);
        changed = true;
    };
    if (mode == 0)
        writeMode(WorkingEffect(container), 0.0f);
    else if (mode == 1 || mode == 256)
    {
        if (container->GetParameterValueById(5) < 0.5f)
        {
            container->SetParameterValueById(5, 1.0f, true);
            changed = true;
        }
        writeMode(MemberOfType(container, 149), mode == 256 ? 1.0f : 0.0f);
    }
    else if (mode > 0)
    {
        const StretchModeRow* row = mode == 2 ? nullptr : RowOfCode(mode);
        if (mode == 2 || (row != nullptr && row->parameter3 >= 0))
        {
            if (container->GetParameterValueById(5) > 0.5f)
            {
                container->SetParameterValueById(5, 0.0f, true);
                changed = true;
            }
            writeMode(MemberOfType(container, 148), row != nullptr ? static_cast<float>(row->parameter3) : 0.0f);
        }
    }
    const bool more = stretch > -100.0f || pitch > -100.0f || switchBits != 0 || optionWord >= 0 || formant > -1.0f;
    IAudioEffect* tempo = MemberOfType(container, 148);
    if (more && tempo == nullptr)
        return changed;
    // Stretch, pitch and switches are written when they differ by more than 1e-6, the option
    // word and the formant when they differ by 1e-6 or more.
    const auto writeIfDifferent = [&](int32_t id, float value, bool inclusive) {
        const float difference = HasParameter(tempo, id) ? std::fabs(tempo->GetParameterValueById(id) - value) : 0.0f;
        if (HasParameter(tempo, id) && (inclusive ? difference >= 1e-6f : difference > 1e-6f))
        {
            tempo->SetParameterValueById(id, value, true);
            changed = true;
            return true;
        }
        return false;
    };
    if (tempo != nullptr)
    {
        if (stretch > -100.0f)
            writeIfDifferent(8, stretch, false);
        if (pitch > -100.0f)
            writeIfDifferent(19, pitch, false);
        int32_t rounds = 0;
        for (const SwitchRow& row : kSwitches)
        {
            if (!(switchBits & row.bit) || ++rounds > 9)
                continue;
            if (writeIfDifferent(row.parameter, on ? 1.0f : 0.0f, false) && (row.bit == 0x4 || row.bit == 0x100))
                chain->SetStateFlag(EFFECT_OBJECT_RESTART);
        }
        if (optionWord >= 0)
            writeIfDifferent(1010, static_cast<float>(optionWord), true);
        if (formant > -1.0f)
            writeIfDifferent(1012, formant, true);
        if (flags & kObjFxCreate)
        {
            bool wanted = tempo->CanProcessAlone();
            if (!wanted && (flags & kObjFxSwitchOn))
                wanted = true;
            if (tempo->IsActive() != wanted)
            {
                tempo->SetActive(wanted);
                changed = true;
            }
            if (tempo->IsActive() && tempo->IsBypassed())
                tempo->SetBypass(false);
        }
    }
    return changed;
}

bool SetObjectStretchParams(PlayListEntry* object, int32_t mode, float stretch, float pitch, uint32_t switchBits,
                            int32_t optionWord, float formant, bool on, uint32_t flags, ProjektInfo* project)
{
    if (object == nullptr)
        return false;
    // Elastic switching is refused for sources that cannot take it.
    if ((switchBits & 0x4) && object->ple_SI != nullptr && (object->ple_SI->si_Flags & 0xA018) != 0)
    {
        switchBits &= ~0x4u;
        if (switchBits == 0)
            return false;
    }
    if (mode < 0 && stretch <= -100.0f && pitch <= -100.0f && switchBits == 0 && optionWord < 0 && formant <= -1.0f)
        return false;
    const int32_t carrierType = (flags & kObjFxInvisible156) && !(flags & kObjFxContainer150) ? 156 : 150;
    const bool create = (flags & kObjFxCreate) && IsAudioObject(object) && (mode > 0 || switchBits != 0);
    bool made = false;
    IAudioEffect* carrier = Carrier(object, carrierType, create, flags, project, &made);
    bool chainChanged = false;
    if (carrier != nullptr)
    {
        chainChanged = SetChainStretchParams(ChainsOf(object), mode, stretch, pitch, switchBits, optionWord, formant, on,
                                             flags);
        if (!chainChanged)
            return false;
    }
    bool changed = chainChanged;
    if (stretch > -100.0f)
    {
        const float value = chainChanged ? GetObjectStretchFactor(object, kObjFxAllMembers) : stretch;
        changed = changed || std::fabs(object->ple_TimeStretch - value) > 1e-6f;
        object->ple_TimeStretch = value;
    }
    if (pitch > -100.0f)
    {
        const float value = chainChanged ? GetObjectPitchFactor(object, 0) : pitch;
        changed = changed || std::fabs(object->ple_PitchFactor - value) > 1e-6f;
        object->ple_PitchFactor = value;
    }
    if (switchBits != 0)
    {
        const DWORD before = object->ple_StretchSwitches;
        for (const SwitchRow& row : kSwitches)
            if (switchBits & row.bit)
                object->ple_StretchSwitches = on ? (object->ple_StretchSwitches | row.bit)
                                                 : (object->ple_StretchSwitches & ~row.bit);
        changed = changed || before != object->ple_StretchSwitches;
    }
    if (optionWord >= 0)
    {
        const int32_t value = chainChanged ? GetObjectStretchOptionWord(object, 0) : optionWord;
        changed = changed || object->ple_StretchOption != value;
        object->ple_StretchOption = value;
    }
    if (mode >= 0 && carrier == nullptr)
    {
        // Without a carrier the stretch-mode word holds the mode.
        const StretchModeRow* row = RowOfCode(mode);
        const uint32_t word = (object->ple_Flags3 & ~(kModeMask | 0x80)) | (row != nullptr ? row->bits : 0);
        changed = changed || word != object->ple_Flags3;
        object->ple_Flags3 = word;
    }
    else if (chainChanged)
        SyncObjectStretchFlags(object);
    if (changed && !(flags & kObjFxKeepChangeMark) && mode != 1 && mode != 128 && mode != 256)
        object->ple_Flags3 &= ~kChangeMark;
    return changed;
}

bool SetObjectStretchMode(PlayListEntry* object, int32_t mode, uint32_t flags, ProjektInfo* project)
{
    if (object == nullptr)
        return false;
    if (!(flags & kObjFxForce) && mode == GetObjectStretchMode(object, (flags & ~kObjFxAllMembers) | kObjFxNoFieldFallback))
        return false;
    return Changed(SetObjectStretchParams(object, mode, -100.0f, -100.0f, 0, -1, -1.0f, false, flags, project), object,
                   0);
}

bool SetObjectStretchFactor(PlayListEntry* object, float factor, uint32_t flags)
{
    return Changed(SetObjectStretchParams(object, -1, factor, -100.0f, 0, -1, -1.0f, false, flags, nullptr), object,
                   3);
}

bool SetObjectPitchFactor(PlayListEntry* object, float factor, uint32_t flags)
{
    if (object == nullptr)
        return false;
    object->ple_PitchFactor = factor;
    return Changed(SetObjectStretchParams(object, -1, -100.0f, factor, 0, -1, -1.0f, false, flags, nullptr), object, 4);
}

bool SetObjectStretchOptions(PlayListEntry* object, uint32_t bits, bool on, uint32_t flags, ProjektInfo* project)
{
    return Changed(SetObjectStretchParams(object, -1, -100.0f, -100.0f, bits, -1, -1.0f, on, flags, project), object, 5);
}

bool SetObjectStretchOptionWord(PlayListEntry* object, int32_t word, uint32_t flags)
{
    if (object == nullptr)
        return false;
    object->ple_StretchOption = word;
    return Changed(SetObjectStretchParams(object, -1, -100.0f, -100.0f, 0, word, -1.0f, false, flags, nullptr), object,
                   6);
}

bool SetObjectFormant(PlayListEntry* object, float formant, uint32_t flags)
{
    if (object == nullptr)
        return false;
    object->ple_Formant = formant;
    return Changed(SetObjectStretchParams(object, -1, -100.0f, -100.0f, 0, -1, formant, false, flags, nullptr), object,
                   7);
}

void SyncObjectStretchFlags(PlayListEntry* object)
{
    if (!IsAudioObject(object))
        return;
    const int32_t mode = GetObjectStretchMode(object, kObjFxNoFieldFallback);
    if (mode == 0)
        return;
    const StretchModeRow* row = RowOfCode(mode == 256 ? 1 : mode);
    object->ple_Flags3 = (object->ple_Flags3 & ~(kModeMask | 0x80)) | (row != nullptr ? row->bits : 0);
}

bool SyncObjectEffectSettings(PlayListEntry* object, int32_t direction, uint32_t flags)
{
    if (object == nullptr)
        return false;
    if (direction == 0)
    {
        flags = (flags & ~kObjFxFamily140) | kObjFxContainer150 | 0x44000 | ((flags & kObjFxCreate) ? 0x1040 : 0x40);
        // The fields are copied first: each setter may read the effects back into them.
        const float stretch = object->ple_TimeStretch;
        const float pitch = object->ple_PitchFactor;
        const DWORD switches = object->ple_StretchSwitches;
        const int32_t option = object->ple_StretchOption;
        const float formant = object->ple_Formant;
        const float volume = object->ple_StretchFactor;
        SetObjectStretchMode(object, StretchModeFromFlags(object->ple_Flags3), flags, nullptr);
        SetObjectStretchFactor(object, stretch, flags);
        SetObjectPitchFactor(object, pitch, flags);
        for (uint32_t bit : {0x1u, 0x2u, 0x40u, 0x80u, 0x4u, 0x8u, 0x10u})
            SetObjectStretchOptions(object, bit, (switches & bit) != 0, flags, nullptr);
        SetObjectStretchOptionWord(object, option, flags);
        SetObjectFormant(object, formant, flags);
        SetObjectVolume(object, volume, flags, nullptr);
        return true;
    }
    if (direction == 1)
    {
        SyncObjectStretchFlags(object);
        object->ple_TimeStretch = GetObjectStretchFactor(object, 0);
        object->ple_PitchFactor = GetObjectPitchFactor(object, 0);
        for (const auto& pair : {std::pair<uint32_t, uint32_t>{0x1, 0x2}, {0x40, 0x80}, {0x4, 0x8}, {0x10, 0x20}})
            for (uint32_t bit : {pair.first, pair.second})
                object->ple_StretchSwitches = IsObjectEffectFlagSet(object, bit, 0)
                                                  ? (object->ple_StretchSwitches | bit)
                                                  : (object->ple_StretchSwitches & ~bit);
        object->ple_StretchOption = GetObjectStretchOptionWord(object, 0);
        const float volume = GetObjectVolume(object, 0);
        if (volume > 0.0f)
            object->ple_StretchFactor = volume;
        return true;
    }
    return false;
}

namespace objfx_detail
{
int32_t BeatMarkers(const ProjektInfo* project)
{
    int32_t n = 0;
    for (const ListNode* m = GetHead(&project->pi_Markers[0]); m != nullptr; m = GetSucc(m))
    {
        const auto* marker = static_cast<const MarkerListEntry*>(m);
        if (marker->mle_Name != nullptr && std::strcmp(marker->mle_Name, "Beat") == 0)
            ++n;
    }
    return n;
}
} // namespace objfx_detail

bool ApplyProjectStretchModeToEffect(IAudioEffect** chains, PlayListEntry* object)
{
    IAudioEffect* chain = Chain0(chains);
    IAudioEffect* tempo = MemberOfType(MemberOfType(chain, 150), 148);
    if (tempo == nullptr)
        tempo = MemberOfType(chain, 148);
    if (tempo == nullptr || std::lround(tempo->GetParameterValueById(3)) != 0)
        return false;
    if (object == nullptr)
    {
        tempo->SetParameterValueById(3, 1.0f, true);
        tempo->SetParameterValueById(6, 0.0f, true);
        return true;
    }
    const ProjektInfo* source = object->ple_SourceProjekt;
    if (source == nullptr)
        return false;
    const int32_t beats = BeatMarkers(source);
    const bool beatCondition = beats >= 3;
    const int32_t index = source->pi_DefaultStretchMode;
    float mode = 1.0f;
    if (index == 0)
        mode = beatCondition ? 3.0f : 1.0f;
    else if ((index == 1 || index == 5 || index == 6) && !beatCondition)
        mode = 1.0f;
    else if (index != 2 && index <= 12)
        for (const StretchModeRow& row : kModes)
            if (row.projectIndex == index && row.parameter3 >= 0)
            {
                mode = static_cast<float>(row.parameter3);
                break;
            }
    tempo->SetParameterValueById(3, mode, true);
    if ((index == 0 || index == 5) && beatCondition && (object->ple_Flags & 0x2000000))
        tempo->SetParameterValueById(14, 1.0f, true);
    tempo->SetParameterValueById(6, beats >= 3 ? 1.0f : 0.0f, true);
    return true;
}

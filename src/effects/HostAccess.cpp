#include "effects/HostAccess.h"

#include "dsp/BounceState.h"
#include "effects/AudioEffect.h"
#include "effects/EffectOwners.h"
#include "effects/EffectSetup.h"
#include "effects/ObjectEffectSettings.h"
#include "model/base/ModelHooks.h"
#include "model/program/CurrentProject.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/store/VPointer.h"
#include "platform/base/Pending.h"
#include "platform/kernel/Time.h"
#include "osal/seams/AppServices.h"
#include "platform/res/StringTable.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

// ---- sample access -----------------------------------------------------------------------

VPointer* CSampleAccess::CreateTrackSamplePointer(const TrackHandle* track, int64_t position, uint32_t access,
                                                  const char* file, int32_t line, int32_t quiet)
{
    if (track == nullptr || track->sample == nullptr)
        return nullptr;
    return CreateSamplePointer(static_cast<SampleInfo*>(track->sample), position, access, file, line, quiet);
}

int32_t CSampleAccess::ReadSampleInt(VPointer* vp)
{
    if (vp == nullptr)
        return 0;
    int32_t value = 0;
    switch (vp->vp_Format)
    {
    case 1: value = static_cast<int8_t>(*vp->vp_Current); break;
    case 2:
    {
        int16_t v;
        std::memcpy(&v, vp->vp_Current, 2);
        value = v;
        break;
    }
    default: std::memcpy(&value, vp->vp_Current, 4); break; // the stored bits as they are
    }
    AdvanceVPointer(vp);
    return value;
}

float CSampleAccess::ReadSampleFloat(VPointer* vp)
{
    return vp != nullptr ? ReadSampleAsFloat(vp) : 0.0f;
}

void CSampleAccess::SkipSample(VPointer* vp)
{
    if (vp != nullptr)
        AdvanceVPointer(vp);
}

void CSampleAccess::FreeTrackSamplePointer(VPointer* vp, const char* file, int32_t line)
{
    if (vp != nullptr)
        FreeVPointer(vp, file, line);
}

// ---- chunk-file access -------------------------------------------------------------------

MMRESULT CMmioAccess::DescendChunk(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags)
{
    return mmioDescend(file, chunk, parent, flags);
}

MMRESULT CMmioAccess::AscendChunk(HMMIO file, MMCKINFO* chunk, UINT flags)
{
    return mmioAscend(file, chunk, flags);
}

MMRESULT CMmioAccess::CreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags)
{
    return mmioCreateChunk(file, chunk, flags);
}

LONG CMmioAccess::ReadChunkData(HMMIO file, char* buffer, LONG bytes)
{
    return mmioRead(file, buffer, bytes);
}

LONG CMmioAccess::WriteChunkData(HMMIO file, const char* buffer, LONG bytes)
{
    return mmioWrite(file, buffer, bytes);
}

// ---- audio object access -----------------------------------------------------------------

namespace hostaccess_detail
{
constexpr int32_t kTypeTempoPitch = 148;
constexpr int32_t kTypeResample = 149;
constexpr int32_t kTypeTempoPitchResample = 150;
constexpr int32_t kObjectContext = 4;

bool IsChain(IAudioEffect* effect)
{
    return effect != nullptr && effect->GetEffectClass() == AE_CLASS_CHAIN;
}
} // namespace hostaccess_detail


double CAudioObjectAccess::GetEffectContextValue(IAudioEffect* effect, int32_t kind, int32_t)
{
    ProjektInfo* active = GetActiveProject();
    if (effect == nullptr || active == nullptr)
        return 0.0;
    switch (kind)
    {
    case 1:
        // An object effect works at the tempo of its object's source project (the project's
        // tempo file record is not kept yet: its valid tempo answers).
        if (effect->GetContextKind() == hostaccess_detail::kObjectContext)
            if (PlayListEntry* object = FindObjectOfEffect(effect, active, 0, nullptr, nullptr))
                if (const ProjektInfo* source = object->ple_SourceProjekt;
                    source != nullptr && source->pi_Tempo >= 2.0 && source->pi_Tempo <= 240.0)
                    return source->pi_Tempo;
        return active->pi_Tempo;
    case 2:
    {
        int32_t rate = 0;
        return effect->GetFormatValue(1, &rate) < 0 ? -1.0 : static_cast<double>(rate);
    }
    case 7:
    {
        // The play-speed factor of the object that holds the effect, else of the master chain.
        double factor = 1.0;
        if (effect->GetContextKind() == hostaccess_detail::kObjectContext)
        {
            if (PlayListEntry* object = FindObjectOfEffect(effect, active, 0, nullptr, nullptr))
                factor = GetObjectVolume(object, 512);
        }
        else
            factor = GetMasterVolume(active, 512);
        return std::fabs(factor) <= 1e-6 ? 1.0 : factor;
    }
    default: return 0.0;
    }
}

bool CAudioObjectAccess::SetChainEffectParameter(IAudioEffect* chain, int32_t effectType, int32_t parameterId,
                                                 float value, bool notify)
{
    IAudioEffect* effect = FindChainEffect(chain, effectType);
    if (effect == nullptr)
        return false;
    effect->SetParameterValueById(parameterId, value, notify);
    if (effect->GetEffectType() == hostaccess_detail::kTypeTempoPitch)
        if (IAudioEffect* combined = chain->FindEffect(hostaccess_detail::kTypeTempoPitchResample, 0))
            combined->SetExtendedValue(2, 0.0f);
    return true;
}

bool CAudioObjectAccess::MarkChainModified(IAudioEffect* chain)
{
    if (!hostaccess_detail::IsChain(chain))
        return false;
    chain->SetStateFlag(EFFECT_OBJECT_RESTART);
    return true;
}

IAudioEffect* CAudioObjectAccess::AsEffectChain(IAudioEffect* effect)
{
    return hostaccess_detail::IsChain(effect) ? effect : nullptr;
}

IAudioEffect* CAudioObjectAccess::FindChainEffect(IAudioEffect* chain, int32_t effectType)
{
    if (!hostaccess_detail::IsChain(chain) || effectType <= 0)
        return nullptr;
    return chain->FindEffect(effectType, 8);
}

IAudioEffect* CAudioObjectAccess::TempoPitchChainCommand(int32_t command, IAudioEffect* chain, IAudioEffect* effect,
                                                         int32_t, bool replace)
{
    if (command == 0)
    {
        IAudioEffect* combined = FindChainEffect(chain, hostaccess_detail::kTypeTempoPitchResample);
        if (combined == nullptr)
            return nullptr;
        const float mode = combined->GetParameterValueById(5);
        if (std::fabs(mode - 1.0f) < 1e-6f)
        {
            if (mode < 0.5f)
            {
                combined->SetParameterValueById(5, 1.0f, false);
                combined->ParameterChanged(5);
            }
        }
        else if (std::fabs(mode) < 1e-6f)
        {
            if (mode > 0.5f)
            {
                combined->SetParameterValueById(5, 0.0f, false);
                combined->ParameterChanged(5);
            }
        }
        else
        {
            return nullptr; // neither part is selected
        }
        chain->SetStateFlag(EFFECT_OBJECT_RESTART);
        return chain;
    }
    if (command == 1 && chain != nullptr && effect != nullptr)
    {
        (void)replace; // the chain's replacement always releases the old member with deferral
        return chain->ReplaceEffect(effect, effect->GetEffectType());
    }
    return nullptr;
}

// ---- work progress -----------------------------------------------------------------------
// The progress goes to the main window's status bar, unless a bounce runs (it shows its own).

void CWorkSimpleAccess::BeginWork(int64_t rangeStart, int64_t rangeEnd, int32_t textKind, int32_t, int32_t)
{
    if (halmora::GetBounceStateWord() != 0)
        return;
    struct Text
    {
        UINT id;
        const char* fallback;
    };
    static constexpr Text texts[] = {{263, "Creating noise sample..."}, {205, "Analysing noise..."}, {312, "Analysing"}};
    char text[256] = {};
    if (textKind >= 0 && textKind <= 2)
    {
        const Text& t = texts[textKind];
        if (LoadStringA(nullptr, t.id, text, sizeof text) <= 0)
            std::strncpy(text, t.fallback, sizeof text - 1);
    }
    halmora::seams::App().beginStatusProgress(rangeStart, rangeEnd, textKind >= 0 && textKind <= 2 ? text : nullptr);
}

void CWorkSimpleAccess::EndWork()
{
    if (halmora::GetBounceStateWord() == 0)
        halmora::seams::App().closeStatusProgress();
}

void CWorkSimpleAccess::SetWorkProgress(int64_t value, int32_t mode, int32_t)
{
    if (halmora::GetBounceStateWord() == 0)
        halmora::seams::App().setStatusProgress(value, mode == 1);
}

// ---- multi-select access -----------------------------------------------------------------

namespace hostaccess_detail
{
// The time of the last edit taken (milliseconds); one value for the program, main thread.
std::atomic<DWORD> lastTakenEdit{0};
constexpr int32_t kTypeRI116 = 102;
} // namespace hostaccess_detail

int32_t CMultiSelectAccess::OnEffectEdited(IAudioEffect* effect, void*, void*, void*, uint32_t flags)
{
    if (effect == nullptr || !(halmora::model::Hooks().factorSetting(kSettingMultiSelectEffects) & 2) ||
        effect->GetEffectType() != hostaccess_detail::kTypeRI116 || !(flags & 0x20000))
        return 0;
    const DWORD now = timeGetTime();
    const DWORD last = hostaccess_detail::lastTakenEdit.load();
    if (now - last <= 100)
    {
        hostaccess_detail::lastTakenEdit.store(std::min(now, last));
        return 0;
    }
    hostaccess_detail::lastTakenEdit.store(now);
    if (!effect->TakeModified(true))
        return 0;
    ApplyMultiSelect(effect, 2);
    return 1;
}

bool CMultiSelectAccess::ApplyToSelection(IAudioEffect* effect, int32_t mode)
{
    bool answer = false;
    if (mode & 1)
        answer = ApplyMultiSelect(effect, 1);
    else
        ApplyMultiSelect(effect, 0);
    if (effect != nullptr && effect == trackKey_)
        trackKey_ = nullptr, track_ = nullptr;
    if (effect != nullptr && effect == objectKey_)
        objectKey_ = nullptr, object_ = nullptr;
    return answer;
}

void CMultiSelectAccess::ClearTrackCache()
{
    trackKey_ = nullptr;
    track_ = nullptr;
}

bool CMultiSelectAccess::ApplyMultiSelect(IAudioEffect* effect, int32_t mode)
{
    if (effect == nullptr)
        return false;
    const int32_t context = effect->GetContextKind();
    if (context == 0 || context == 3)
    {
        const int32_t setting = halmora::model::Hooks().factorSetting(kSettingMultiSelectEffects);
        const bool on = effect->GetEffectType() == hostaccess_detail::kTypeRI116 ? (setting & 3) != 0 : (setting & 4) != 0;
        if (!on)
            return false;
        if (GetActiveProject() == nullptr)
            return false;
        // Finding the track that holds the effect, its plug-in entry and copying the track's
        // effect set to its selection group belong to the owner lookup and the track
        // dialogs, not joined yet: nothing is carried over.
        (void)mode;
        HALMORA_PENDING("FindTrackOfEffect / FindEffectPluginEntry / copy of track effect sets");
        return false;
    }
    if (context == hostaccess_detail::kObjectContext)
    {
        // The object shown in the object editor and the copy to the other selected objects
        // belong to the object editor, not joined yet.
        HALMORA_PENDING("object editor's object / copy of object effect sets");
        return false;
    }
    return false;
}

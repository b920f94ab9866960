#include "model/tracks/ObjectRecords.h"
#include "model/tracks/TrackRouteTable.h"

#include "model/base/CountedText.h"
#include "model/base/Diagnostics.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectChainRelease.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektLists.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/seams/BuiltinFxServices.h"
#include "model/seams/DxPluginsServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/SurroundServices.h"
#include "model/seams/TracksServices.h"
#include "platform/kernel/Time.h"

#include <atomic>
#include <cstring>


namespace
{
constexpr const char* kObjectSource = "Intern_PLE";
constexpr int32_t kObjectBlockMemType = 1;

std::atomic<LONG> g_objectSerial{0};

LONG NextObjectSerial()
{
    LONG current = g_objectSerial.load(std::memory_order_relaxed);
    LONG next;
    do
    {
        next = static_cast<LONG>(static_cast<uint32_t>(current) + 1u);
        if (next == 0)
            next = 1;
    } while (!g_objectSerial.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

void SetObjectDefaults(PlayListEntry* e)
{
    std::memset(static_cast<void*>(e), 0, sizeof(PlayListEntry));
    e->ple_RefCount = 1;
    e->ple_Colour = 0xFFFFFF;
    halmora::model::SetObjectVolumeWord(*e, halmora::model::kObjectVolumeUnity);
    e->ple_Gain = 65535;
    e->ple_LowerLimit = -30000;
    e->ple_UpperLimit = 30000;
    e->ple_RecordTrack = -1;
    e->ple_CurrentCurveId = -1;
    e->ple_StretchFactor = 1.0f;
    e->ple_TimeStretch = 1.0f;
    e->ple_PitchFactor = 1.0f;
    InitList(&e->ple_Curves, &e->ple_CurveCount);
    e->ple_Handles = PLE_H_DEFAULT;
    e->ple_Name = e->ple_NameBuffer;
    e->ple_ShortSetting = 32767;
}

// The list links and the word after them, which some resets and copies keep.
struct ObjectLinks
{
    ListNode* succ;
    ListNode* pred;
    LONG tag;
    LONG high;
};

ObjectLinks SaveObjectLinks(const PlayListEntry* e) { return {e->ln_Succ, e->ln_Pred, e->ple_LinkTag, e->ple_LinkHigh}; }

void RestoreObjectLinks(PlayListEntry* e, const ObjectLinks& l)
{
    e->ln_Succ = l.succ;
    e->ln_Pred = l.pred;
    e->ple_LinkTag = l.tag;
    e->ple_LinkHigh = l.high;
}

// A source track we can trust: a track of an open project (or of a project such a project
// owns). A stale pointer is never dereferenced.
bool IsLiveTrackRecord(const SampleInfo* track) { return track && IsOpenProjektTrack(track); }
} // namespace

LONG GetObjectSerialCounter() { return g_objectSerial.load(std::memory_order_relaxed); }
void SetObjectSerialCounter(LONG value) { g_objectSerial.store(value, std::memory_order_relaxed); }

// ---- creation and release -------------------------------------------------------------------
PlayListEntry* CreatePlayListEntry(const char* sourceFile, int32_t line, int32_t kind)
{
    if (kind == MLE_KIND_MARKER || kind == MLE_KIND_RANGE)
    {
        MarkerListEntry* marker = CreateMarkerListEntry();
        if (!marker)
            return nullptr;
        marker->mle_Kind = kind;
        return reinterpret_cast<PlayListEntry*>(marker);
    }
    if (kind != PLE_KIND_OBJECT)
        return nullptr;

    StorePools* pools = halmora::model::GetStorePools();
    if (!pools || (pools->sp_PLPool.rp_FreeCount == 0 && !CreatePLPool()))
    {
        ReportInternalFailure("Error in CreatePLPool", sourceFile, line, 0);
        return nullptr;
    }
    auto* e = static_cast<PlayListEntry*>(
        RemHeadLocked(&pools->sp_PLPool.rp_Free, &pools->sp_PLPool.rp_FreeCount, 0));
    if (!e)
    {
        ReportInternalFailure("List error in CreatePlayListEntry", sourceFile, line, 1);
        return nullptr;
    }
    SetObjectDefaults(e);
    e->ple_Number = NextObjectSerial();
    e->ple_audioModificationID = static_cast<LONG>(timeGetTime());
    return e;
}

void FreePlayListEntry(PlayListEntry* entry, DWORD flags)
{
    if (!entry)
    {
        ReportInternalFailure("No PlayListEntry in FreePlayListEntry", kObjectSource, __LINE__, 0);
        return;
    }
    if (entry->ple_Kind == MLE_KIND_MARKER || entry->ple_Kind == MLE_KIND_RANGE)
    {
        FreeMarkerListEntry(reinterpret_cast<MarkerListEntry*>(entry));
        return;
    }
    if (entry->ple_Kind == PLE_KIND_PROXY)
    {
        auto* proxy = reinterpret_cast<UndoPlayListEntry*>(entry);
        PlayListEntry* object = proxy->uple_PLE;
        FreeUndoPlayListEntry(proxy);
        if (!object)
            return;
        entry = object;
    }
    if (--entry->ple_RefCount > 0)
        return;
    ReleasePlayListEntryData(entry, flags, PLE_PART_ALL);
    StorePools* pools = halmora::model::GetStorePools();
    if (pools)
        AddHeadLocked(&pools->sp_PLPool.rp_Free, entry, &pools->sp_PLPool.rp_FreeCount, 0);
}

void FreeObjectFadeBlock(PlayListEntry* entry)
{
    if (!entry || !entry->ple_FadeBlock)
        return;
    MyGlobalFreeMemPtr(entry->ple_FadeBlock, sizeof(ObjectFadeBlock), kObjectBlockMemType);
    entry->ple_FadeBlock = nullptr;
}

void FreeObjectExtension(PlayListEntry* entry)
{
    if (!entry || !entry->ple_Extension)
        return;
    // The curve segments the arranger keeps for a move go with the block.
    ClearCurveList(&entry->ple_Extension->oe_List, nullptr);
    MyGlobalFreeMemPtr(entry->ple_Extension, sizeof(ObjectExtension), kObjectBlockMemType);
    entry->ple_Extension = nullptr;
}

void ReleasePlayListEntryData(PlayListEntry* e, DWORD flags, DWORD parts)
{
    if (!e)
        return;
    const bool keep = (flags & PLE_FREE_KEEP_RECORD) != 0;

    if (!keep && e->ple_InstrumentState && e->ple_MidiProjekt && e->ple_SI && IsWaveProjektTrack(e->ple_SI) &&
        (e->ple_SI->si_Flags & SI_INSTRUMENT))
        halmora::seams::Plugins().releaseInstrumentState(e);

    if (parts & PLE_PART_PLUGINS)
    {
        uint64_t mode = (keep && parts == 0x402608) ? 0x100000047ull : 14ull;
        if (flags & 0x1000)
            mode += 0x40000;
        if (flags & 0x40000000)
            mode += 1ull << 29;
        if (e->ple_PluginArray)
            halmora::seams::Plugins().removeObjectPlugins(e, mode);
        e->ple_PluginArray = nullptr;
    }
    if ((parts & PLE_PART_EFFECTS) && e->ple_EffectChain)
    {
        FreeObjectChains(e);
        e->ple_EffectChain = nullptr;
        e->ple_EffectCount = 0;
    }
    if (!keep && !(flags & PLE_FREE_KEEP_EDITOR))
    {
        // The object editor lets go of an object that goes.
        if (halmora::seams::ObjectEditor().editorObject() == e)
            halmora::seams::ObjectEditor().setEditorObject(nullptr, nullptr);
    }
    if (parts & PLE_PART_DXGRAPHS)
        for (int32_t i = 0; i < 2; ++i)
            if (e->ple_DxGraphs[i])
            {
                halmora::seams::DxPlugins().removeDxGraph(e, i, (flags & 0x1000) != 0);
                e->ple_DxGraphs[i] = nullptr;
            }
    if (!keep)
        FreeObjectCurves(e);
    if ((parts & PLE_PART_ROUTING) && e->ple_RouteTable)
    {
        FreeTrackRouteTable(&e->ple_RouteTable);
        e->ple_RouteTable = nullptr;
    }
    if (!keep)
    {
        FreeObjectExtension(e);
        FreeObjectFadeBlock(e);
    }
    if ((parts & PLE_PART_SURROUND) && e->ple_SurroundPan)
    {
        halmora::seams::Surround().destroyObjectPan(e);
        e->ple_SurroundPan = nullptr;
    }
    if (!keep && e->ple_Aux)
    {
        PlayListEntryAux* aux = e->ple_Aux;
        e->ple_Aux = nullptr;
        delete aux;
    }
    if ((parts & PLE_PART_EQ) && e->ple_EqBlock)
    {
        halmora::seams::BuiltinFx().closeEqEditorFor(e);
        halmora::seams::Playback().freeEqBlock(e);
        e->ple_EqBlock = nullptr;
    }
    if ((parts & PLE_PART_DYNAMICS) && e->ple_DynamicsBlock)
    {
        halmora::seams::Playback().releaseDynamics(e);
        halmora::seams::BuiltinFx().closeDynamicsEditorsFor(e);
        e->ple_DynamicsBlock = nullptr;
    }
    if (keep)
        return;

    halmora::model::ClearRecordName(&e->ple_Name, e->ple_NameBuffer);
    FreeCountedText(&e->ple_Description);
    const LONG serial = e->ple_Number;
    const ObjectLinks links = SaveObjectLinks(e);
    std::memset(static_cast<void*>(e), 0, sizeof(PlayListEntry));
    e->ple_Number = serial;
    if (flags & PLE_FREE_KEEP_LINKS)
        RestoreObjectLinks(e, links);
}

// ---- names ----------------------------------------------------------------------------------
void SetPlayListEntryName(PlayListEntry* entry, const char* text)
{
    if (!entry || !text)
        return;
    halmora::model::StoreRecordName(&entry->ple_Name, entry->ple_NameBuffer, text);
    if (text[0] != '\0' && entry->ple_MidiProjekt && IsMidiObject(entry))
        halmora::model::CopyNameBounded(entry->ple_MidiProjekt->pi_Name, LONG_NAME_SIZE, entry->ple_Name);
}

bool IsMidiObject(const PlayListEntry* entry)
{
    return entry && entry->ple_SI && (entry->ple_SI->si_Flags & SI_MIDI) != 0;
}

// ---- copying ----------------------------------------------------------------------------------
void CopyPlayListEntryData(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                           DWORD parts, SampleInfo* track, ProjektInfo* sourceProjekt)
{
    if (!target)
        return;
    const bool undoCopy = (flags & (PLE_ASSIGN_LINK_CURVES | PLE_ASSIGN_VIA_STORE)) != 0;
    auto copyFlag2 = [&](DWORD bit) {
        target->ple_Flags2 = (target->ple_Flags2 & ~bit) | (source ? source->ple_Flags2 & bit : 0);
    };

    if (parts & PLE_PART_EQ)
    {
        target->ple_EqBlock = nullptr;
        if (source && source->ple_EqBlock)
            halmora::seams::Playback().copyEqBlock(target, source);
        copyFlag2(PLE_F2_EQ);
    }
    if (parts & PLE_PART_DYNAMICS)
    {
        target->ple_DynamicsBlock = nullptr;
        if (source && source->ple_DynamicsBlock)
            halmora::seams::Playback().copyDynamicsBlock(target, source, undoCopy ? 2 : 1);
    }
    if (parts & PLE_PART_DXGRAPHS)
        for (int32_t i = 0; i < 2; ++i)
        {
            target->ple_DxGraphs[i] = nullptr;
            if (source && source->ple_DxGraphs[i])
                halmora::seams::DxPlugins().copyDxGraph(target, source, i);
        }
    if (parts & PLE_PART_PLUGINS)
    {
        target->ple_PluginArray = nullptr;
        halmora::seams::Plugins().copyPluginArray(projekt, target, source, flags, track, sourceProjekt);
        if (!(flags & PLE_ASSIGN_LINK_CURVES) && !track)
            target->ple_Handles |= PLE_H_NEEDS_TRACK;
        copyFlag2(PLE_F2_PLUGINS);
    }
    if ((parts & PLE_PART_EFFECTS) && source)
    {
        // The target never keeps the source's chain pointer: each object owns its chain.
        target->ple_EffectChain = nullptr;
        target->ple_EffectCount = 0;
        if (source->ple_EffectChain && source->ple_EffectCount > 0)
        {
            // Copies of their own (null entries stay null); a failed copy leaves the copy none.
            target->ple_EffectChain = CloneEffectArray(source->ple_EffectChain, source->ple_EffectCount, kCloneOwnCopy);
            if (target->ple_EffectChain)
                target->ple_EffectCount = source->ple_EffectCount;
        }
        copyFlag2(PLE_F2_EFFECTS);
    }
    if (source)
    {
        if (parts & PLE_PART_ROUTING)
        {
            target->ple_RouteTable = nullptr;
            if (source->ple_RouteTable)
                CopyTrackRouteTable(&target->ple_RouteTable, source->ple_RouteTable);
        }
        if (parts & PLE_PART_VOLUME)
            halmora::model::SetObjectVolumeWord(*target, halmora::model::ObjectVolumeWord(*source));
        if (parts & PLE_PART_GAIN)
            target->ple_Gain = source->ple_Gain;
        if (parts & PLE_PART_PAN)
        {
            target->ple_PanMode = source->ple_PanMode;
            target->ple_Pan = source->ple_Pan;
            target->ple_Pan2 = source->ple_Pan2;
            target->ple_PanSpare = source->ple_PanSpare;
            target->ple_PanCompanion = source->ple_PanCompanion;
        }
    }
    if (parts & PLE_PART_SURROUND)
    {
        target->ple_SurroundPan = nullptr;
        if (source && source->ple_SurroundPan)
            halmora::seams::Surround().copyObjectPan(target, source);
    }
}

namespace
{
// The first part of the assignment: the record itself.
void CopyObjectRecord(ProjektInfo* projekt, PlayListEntry* target, const PlayListEntry* source, DWORD flags)
{
    const ObjectLinks links = SaveObjectLinks(target);
    SampleInfo* const targetSI = target->ple_SI;
    ProjektInfo* const targetMidi = target->ple_MidiProjekt;
    const LONG targetSerial = target->ple_Number;
    const LONG targetModification = target->ple_audioModificationID;

    // The target's own name buffer and description reference would be lost by the copy.
    halmora::model::ClearRecordName(&target->ple_Name, target->ple_NameBuffer);
    FreeCountedText(&target->ple_Description);

    std::memcpy(static_cast<void*>(target), source, sizeof(PlayListEntry));
    if (flags & PLE_ASSIGN_KEEP_LINKS)
        RestoreObjectLinks(target, links);
    target->ple_LinkTag = 0;
    if (flags & PLE_ASSIGN_KEEP_SOURCE)
    {
        target->ple_SI = targetSI;
        target->ple_MidiProjekt = targetMidi;
    }
    target->ple_Number = targetSerial;

    target->ple_Extension = nullptr;
    target->ple_DynamicsBlock = nullptr;
    target->ple_EqBlock = nullptr;
    target->ple_SurroundPan = nullptr;
    target->ple_Description = ShareCountedText(source->ple_Description);
    NotifyPlayListEntryChanged(projekt, target, NotifyType::ObjectText);
    target->ple_FadeBlock = nullptr;
    if (source->ple_FadeBlock)
    {
        auto* block = static_cast<ObjectFadeBlock*>(MyGlobalAllocMemPtr(sizeof(ObjectFadeBlock), kObjectBlockMemType));
        if (block)
        {
            std::memcpy(block, source->ple_FadeBlock, sizeof(ObjectFadeBlock));
            target->ple_FadeBlock = block;
        }
    }
    target->ple_PluginArray = nullptr;
    target->ple_Name = target->ple_NameBuffer;
    target->ple_NameBuffer[0] = '\0';
    SetPlayListEntryName(target, GetPlayListEntryName(source, 0));
    target->ple_RefCount = 1;
    target->ple_Aux = nullptr;

    const bool negative = (flags & 0x80000000u) != 0;
    if ((flags & PLE_ASSIGN_CLEAR_ARA) && !negative && !(flags & PLE_ASSIGN_KEEP_ARA))
    {
        target->ple_playbackRegionRef = 0;
        target->ple_audioModificationRef = 0;
        target->ple_audioModificationID = targetModification;
    }

    DWORD keptBits = PLE_H_BIT23;
    if (flags & PLE_ASSIGN_KEEP_SELECTION)
        keptBits |= PLE_H_LEFT | PLE_H_RIGHT;
    if (flags & PLE_ASSIGN_KEEP_BIT21)
        keptBits |= PLE_H_VIDEO_MARK1;
    target->ple_Handles = source->ple_Handles & keptBits;

    if (flags & (PLE_ASSIGN_LINK_CURVES | PLE_ASSIGN_VIA_STORE))
        target->ple_Number = source->ple_Number;
}
} // namespace

namespace
{
// A direction-0 curve of an undo copy: link the target curve to the reference object's curve
// of the same id (or to the curve that one stands for) instead of copying the points.
bool LinkToReferenceCurve(AutomationCurve* targetCurve, AutomationCurve* sourceCurve,
                          int32_t id, PlayListEntry* reference)
{
    if (!reference || sourceCurve->ac_PointCount <= 0)
        return false;
    AutomationCurve* referenceCurve = FindObjectCurve(reference, id);
    if (referenceCurve && (referenceCurve->ac_Flags & kCurveKeepPoints))
        referenceCurve = LinkedCurveOf(referenceCurve);
    if (!referenceCurve || referenceCurve == sourceCurve)
        return false;
    LinkCurveTo(targetCurve, referenceCurve);
    return true;
}
} // namespace

int32_t CopyObjectCurvePasses(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                              ProjektInfo* sourceProjekt, PlayListEntry* reference)
{
    const bool plainCopy = !(flags & (PLE_ASSIGN_LINK_CURVES | PLE_ASSIGN_VIA_STORE));
    bool secondPass = false;
    int32_t passesRun = 0;
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        if (pass == 1 && !secondPass)
            break;
        passesRun = pass + 1;
        AutomationCurve* curve = nullptr;
        for (int32_t i = 0; i < source->ple_CurveCount; ++i)
        {
            curve = NextCurveInList(&source->ple_Curves, curve);
            if (!curve)
                break;
            const int32_t id = curve->ac_Id;
            AutomationCurve* targetCurve = FindObjectCurve(target, id);
            if (!targetCurve && pass == 0)
                targetCurve = CreateObjectCurve(target, id);
            if (!targetCurve)
                continue;
            int32_t partnerId = 0;
            const int32_t direction = FadePartnerOf(id, &partnerId);
            if (direction > 0)
            {
                if (pass == 0)
                {
                    if (plainCopy)
                        ReplaceCurvePoints(targetCurve, curve, 0);
                    else
                        halmora::seams::Tracks().copyCurveViaStore((flags & PLE_ASSIGN_LINK_CURVES) ? sourceProjekt : projekt, targetCurve,
                                            curve);
                }
                if ((flags & PLE_ASSIGN_VIA_STORE) && partnerId)
                {
                    if (pass == 1)
                        halmora::seams::ObjectEditor().rebuildFadeCurve(target, partnerId);
                    else
                        secondPass = true;
                }
            }
            else if (direction < 0)
            {
                if (pass == 0 && plainCopy)
                    ReplaceCurvePoints(targetCurve, curve, 0);
            }
            else if (pass == 0)
            {
                if (flags & PLE_ASSIGN_LINK_CURVES)
                {
                    if (!LinkToReferenceCurve(targetCurve, curve, id, reference))
                        ReplaceCurvePoints(targetCurve, curve, 0);
                }
                else if ((flags & PLE_ASSIGN_VIA_STORE) && (curve->ac_Flags & kCurveKeepPoints))
                {
                    AutomationCurve* linked = LinkedCurveOf(curve);
                    ReplaceCurvePoints(targetCurve, linked ? linked : curve, 0);
                }
                else
                    ReplaceCurvePoints(targetCurve, curve, 0);
            }
        }
    }
    return passesRun;
}

int32_t AssignPlayListEntry(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                            ProjektInfo* sourceProjekt, PlayListEntry* reference, SampleInfo* track)
{
    if (!target || !source || target == source)
        return 0;
    const bool copyRecord = !(flags & PLE_ASSIGN_NO_RECORD);
    if (copyRecord)
        CopyObjectRecord(projekt, target, source, flags);

    if (source->ple_SI && !IsLiveTrackRecord(source->ple_SI))
    {
        if (target->ple_SI == source->ple_SI)
            target->ple_SI = nullptr;
        source->ple_SI = nullptr;
        halmora::model::CountDiagnosticMessage("AssignPlayListEntry invalid OldPLE->ple_SI");
    }

    if (source->ple_SI && (source->ple_SI->si_Flags & SI_INSTRUMENT) && source->ple_InstrumentState)
    {
        if (flags & PLE_ASSIGN_CONTINUE_INSTRUMENT)
        {
            ProjektInfo* midi = target->ple_MidiProjekt;
            const ListNode* first = midi ? GetHead(&midi->pi_Tracks) : nullptr;
            if (first && target->ple_SI == static_cast<const SampleInfo*>(first))
                halmora::seams::Plugins().continueInstrumentState(target, source);
            else
                target->ple_InstrumentState = nullptr;
        }
        else
            halmora::seams::Plugins().shareInstrumentState(target, source);
    }

    if (IsMidiObject(source) && !(flags & (PLE_ASSIGN_LINK_CURVES | PLE_ASSIGN_VIA_STORE)) && sourceProjekt &&
        sourceProjekt != projekt)
        halmora::seams::Midi().copyMidiProject(projekt, target, sourceProjekt);

    CopyPlayListEntryData(projekt, target, source, flags, copyRecord ? 0x401718 : 0x403718, track, sourceProjekt);

    if (!copyRecord)
        return 0;
    {
        LockListAccess lock(true, 0);
        InitList(&target->ple_Curves, &target->ple_CurveCount);
    }
    return CopyObjectCurvePasses(projekt, target, source, flags, sourceProjekt, reference);
}

int32_t AssignPlayListEntrySettings(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source)
{
    return AssignPlayListEntry(projekt, target, source, PLE_ASSIGN_SETTINGS, nullptr, nullptr, nullptr);
}

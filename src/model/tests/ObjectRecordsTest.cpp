// Object records: creation defaults and serial numbers, sharing and release, names,
// assignment and the parts of attached data that travel with it.
#include "StoreFixture.h"

#include "model/base/CountedText.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/RecordNames.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/TracksServices.h"
#include "model/tracks/ObjectRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using halmora::model::ModelLeakSnapshot;
using halmora::model::test::StoreFixture;

namespace
{
class ObjectRecordsTest : public StoreFixture
{
protected:
    PlayListEntry* NewObject() { return CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT); }
};

// Records which release and copy services an operation asked for.
struct ServiceLog
{
    static inline std::string calls;
    static void Note(const char* name) { calls += std::string(name) + ";"; }
};
} // namespace

TEST_F(ObjectRecordsTest, NewObjectCarriesItsCreationDefaults)
{
    PlayListEntry* e = NewObject();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ple_Kind, PLE_KIND_OBJECT);
    EXPECT_EQ(e->ple_RefCount, 1);
    EXPECT_EQ(e->ple_Colour, 0xFFFFFFu);
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*e), 65535);
    EXPECT_EQ(e->ple_Gain, 65535);
    EXPECT_EQ(e->ple_LowerLimit, -30000);
    EXPECT_EQ(e->ple_UpperLimit, 30000);
    EXPECT_EQ(e->ple_RecordTrack, -1);
    EXPECT_EQ(e->ple_CurrentCurveId, -1);
    EXPECT_FLOAT_EQ(e->ple_StretchFactor, 1.0f);
    EXPECT_EQ(e->ple_Handles, PLE_H_DEFAULT);
    EXPECT_EQ(e->ple_ShortSetting, 32767);
    EXPECT_EQ(e->ple_Name, e->ple_NameBuffer);
    EXPECT_EQ(e->ple_CurveCount, 0);
    EXPECT_EQ(GetHead(&e->ple_Curves), nullptr);
    FreePlayListEntry(e, 0);
}

TEST_F(ObjectRecordsTest, SerialNumbersAreConsecutiveAndSkipZero)
{
    PlayListEntry* a = NewObject();
    PlayListEntry* b = NewObject();
    EXPECT_EQ(b->ple_Number, a->ple_Number + 1);

    SetObjectSerialCounter(-2);
    PlayListEntry* c = NewObject();
    PlayListEntry* d = NewObject();
    EXPECT_EQ(c->ple_Number, -1);
    EXPECT_EQ(d->ple_Number, 1);
    for (PlayListEntry* e : {a, b, c, d})
        FreePlayListEntry(e, 0);
}

TEST_F(ObjectRecordsTest, MarkerKindsComeFromTheMarkerPoolAndOtherKindsAreRefused)
{
    PlayListEntry* range = CreatePlayListEntry(__FILE__, __LINE__, MLE_KIND_RANGE);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(reinterpret_cast<MarkerListEntry*>(range)->mle_Kind, MLE_KIND_RANGE);
    EXPECT_EQ(CreatePlayListEntry(__FILE__, __LINE__, 2), nullptr);
    const auto before = ModelLeakSnapshot::Take();
    FreePlayListEntry(range, 0); // goes back as a marker
    const auto after = ModelLeakSnapshot::Take();
    EXPECT_NE(halmora::model::DescribeModelLeaks(before, after), "");
}

TEST_F(ObjectRecordsTest, SharedObjectIsReleasedAtTheLastReferenceAndProxiesDropOne)
{
    const auto before = ModelLeakSnapshot::Take();
    PlayListEntry* e = NewObject();
    SetPlayListEntryName(e, std::string(100, 'n').c_str()); // a long name buffer to release
    AllocCountedText(&e->ple_Description, 16);
    e->ple_RefCount = 3;

    FreePlayListEntry(e, 0);
    EXPECT_EQ(e->ple_RefCount, 2);

    UndoPlayListEntry* proxy = CreateUndoPlayListEntry();
    proxy->uple_Kind = PLE_KIND_PROXY;
    proxy->uple_PLE = e;
    FreePlayListEntry(reinterpret_cast<PlayListEntry*>(proxy), 0);
    EXPECT_EQ(e->ple_RefCount, 1);

    FreePlayListEntry(e, 0);
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");

    FreePlayListEntry(nullptr, 0);
    EXPECT_TRUE(hooks_.Logged("No PlayListEntry in FreePlayListEntry"));
}

TEST_F(ObjectRecordsTest, NamesStayInlineBelowThirtyCharactersAndKeepTheirStartInline)
{
    struct NameCase
    {
        size_t length;
        size_t stored;
        bool inlineOnly;
    };
    const NameCase cases[] = {{0, 0, true}, {29, 29, true}, {30, 30, false}, {300, 255, false}};
    PlayListEntry* e = NewObject();
    for (const NameCase& c : cases)
    {
        const std::string text(c.length, 'x');
        SetPlayListEntryName(e, text.c_str());
        const char* name = GetPlayListEntryName(e, 0);
        EXPECT_EQ(std::strlen(name), c.stored) << c.length;
        EXPECT_EQ(e->ple_Name == e->ple_NameBuffer, c.inlineOnly) << c.length;
        EXPECT_EQ(std::strlen(e->ple_NameBuffer), c.length < 30 ? c.length : 29u) << c.length;
    }
    SetPlayListEntryName(e, nullptr); // changes nothing
    EXPECT_EQ(std::strlen(GetPlayListEntryName(e, 0)), 255u);

    SetPlayListEntryName(e, "");
    EXPECT_EQ(GetPlayListEntryName(e, 1), nullptr);
    EXPECT_STREQ(GetPlayListEntryName(e, 0), "");
    SetPlayListEntryName(e, "Take 1");
    EXPECT_STREQ(GetPlayListEntryName(e, 1), "Take 1");

    // A cut never leaves half a character: 28 ASCII bytes and a two-byte character make 30.
    SetPlayListEntryName(e, (std::string(28, 'a') + "\xC3\xA9").c_str());
    EXPECT_EQ(std::strlen(e->ple_NameBuffer), 28u);
    FreePlayListEntry(e, 0);
}

TEST_F(ObjectRecordsTest, MidiObjectPassesItsNameToItsMidiProject)
{
    SampleInfo* midiTrack = AddTrack(MakeProjekt(PI_KIND_WAVE), 10, SI_KIND_MEMORY | SI_MEM_RAM | SI_MIDI);
    ProjektInfo midiProjekt{};
    PlayListEntry* e = NewObject();
    e->ple_SI = midiTrack;
    e->ple_MidiProjekt = &midiProjekt;
    EXPECT_TRUE(IsMidiObject(e));
    SetPlayListEntryName(e, "Groove");
    EXPECT_STREQ(midiProjekt.pi_Name, "Groove");
    SetPlayListEntryName(e, "");
    EXPECT_STREQ(midiProjekt.pi_Name, "Groove");
    e->ple_SI = nullptr;
    e->ple_MidiProjekt = nullptr;
    FreePlayListEntry(e, 0);
}

TEST_F(ObjectRecordsTest, AssignmentKeepsListPlaceAndSerialAndSharesTheDescription)
{
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* source = AddTrack(wave, 100);
    PlayListEntry* src = NewObject();
    PlayListEntry* dst = NewObject();
    src->ple_SI = source;
    src->ple_StartZeit = 4410;
    halmora::model::SetObjectVolumeWord(*src, 1234);
    src->ple_Handles = 0xFFFFFFFF;
    SetPlayListEntryName(src, std::string(40, 's').c_str());
    AllocCountedText(&src->ple_Description, 8);

    ListHeader list;
    int32_t count = 0;
    InitList(&list, &count);
    AddTailLocked(&list, dst, &count, 0);
    const LONG dstSerial = dst->ple_Number;

    AssignPlayListEntry(nullptr, dst, src, PLE_ASSIGN_KEEP_LINKS, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetHead(&list), dst);
    EXPECT_EQ(GetTail(&list), dst);
    EXPECT_EQ(dst->ple_Number, dstSerial);
    EXPECT_EQ(dst->ple_SI, source);
    EXPECT_EQ(dst->ple_StartZeit, 4410);
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*dst), 1234);
    EXPECT_EQ(dst->ple_RefCount, 1);
    // Only bit 23 survives without the keep flags (bit 18: the plug-ins still need a track).
    EXPECT_EQ(dst->ple_Handles & ~PLE_H_NEEDS_TRACK, PLE_H_BIT23);
    EXPECT_STREQ(GetPlayListEntryName(dst, 0), GetPlayListEntryName(src, 0));
    EXPECT_NE(dst->ple_Name, src->ple_Name); // its own long-name buffer
    EXPECT_EQ(dst->ple_Description, src->ple_Description);
    EXPECT_EQ(src->ple_Description->ct_RefCount, 2);

    AssignPlayListEntry(nullptr, dst, src, PLE_ASSIGN_KEEP_LINKS | PLE_ASSIGN_LINK_CURVES | PLE_ASSIGN_KEEP_SELECTION,
                        nullptr, nullptr, nullptr);
    EXPECT_EQ(dst->ple_Number, src->ple_Number);
    EXPECT_EQ(dst->ple_Handles & ~PLE_H_NEEDS_TRACK, PLE_H_BIT23 | PLE_H_LEFT | PLE_H_RIGHT);
    EXPECT_EQ(src->ple_Description->ct_RefCount, 2); // the old reference was given back

    RemoveLocked(dst, &count, 0);
    FreePlayListEntry(dst, 0);
    EXPECT_EQ(src->ple_Description->ct_RefCount, 1);
    src->ple_SI = nullptr;
    FreePlayListEntry(src, 0);
}

TEST_F(ObjectRecordsTest, StaleSourceTrackIsClearedAndCountedNeverFollowed)
{
    alignas(SampleInfo) unsigned char stale[sizeof(SampleInfo)] = {};
    PlayListEntry* src = NewObject();
    PlayListEntry* dst = NewObject();
    src->ple_SI = reinterpret_cast<SampleInfo*>(stale);
    AssignPlayListEntrySettings(nullptr, dst, src);
    EXPECT_EQ(src->ple_SI, nullptr);
    EXPECT_EQ(dst->ple_SI, nullptr);
    const auto diagnostics = hooks_.Diagnostics();
    EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(), "AssignPlayListEntry invalid OldPLE->ple_SI"),
              diagnostics.end());
    FreePlayListEntry(src, 0);
    FreePlayListEntry(dst, 0);
}

TEST_F(ObjectRecordsTest, AttachedDataIsCopiedByPartAndNeverShared)
{
    halmora::seams::PlaybackServices playback{};
    playback.copyEqBlock = [](PlayListEntry* target, const PlayListEntry*) {
        target->ple_EqBlock = reinterpret_cast<ObjectEqBlock*>(0x10);
        return true;
    };
    playback.freeEqBlock = [](PlayListEntry*) { ServiceLog::Note("freeEq"); };
    halmora::seams::Install(playback);
    ServiceLog::calls.clear();

    // An array with empty entries: the copy is an array of its own (the effects' clones are the
    // effect host's tests).
    PlayListEntry* src = NewObject();
    PlayListEntry* dst = NewObject();
    src->ple_EffectChain = static_cast<IAudioEffect**>(std::calloc(2, sizeof(IAudioEffect*)));
    src->ple_EffectCount = 2;
    src->ple_EqBlock = reinterpret_cast<ObjectEqBlock*>(0x20);
    src->ple_Flags2 = PLE_F2_EQ | PLE_F2_EFFECTS;
    src->ple_PanMode = PLE_PAN_SWAP;
    src->ple_Pan = -16384.0f;
    src->ple_FadeBlock = static_cast<ObjectFadeBlock*>(MyGlobalAllocMemPtr(sizeof(ObjectFadeBlock), 1));
    src->ple_FadeBlock->ofb_Program[3] = 42;

    AssignPlayListEntrySettings(nullptr, dst, src);
    EXPECT_NE(dst->ple_EffectChain, src->ple_EffectChain);
    EXPECT_EQ(dst->ple_EffectCount, 2);
    EXPECT_EQ(dst->ple_EqBlock, reinterpret_cast<ObjectEqBlock*>(0x10));
    EXPECT_EQ(dst->ple_Flags2 & (PLE_F2_EQ | PLE_F2_EFFECTS), PLE_F2_EQ | PLE_F2_EFFECTS);
    EXPECT_EQ(dst->ple_PanMode, PLE_PAN_SWAP);
    EXPECT_FLOAT_EQ(dst->ple_Pan, -16384.0f);
    ASSERT_NE(dst->ple_FadeBlock, nullptr);
    EXPECT_NE(dst->ple_FadeBlock, src->ple_FadeBlock);
    EXPECT_EQ(dst->ple_FadeBlock->ofb_Program[3], 42);
    EXPECT_EQ(dst->ple_Handles & PLE_H_NEEDS_TRACK, PLE_H_NEEDS_TRACK); // no track given

    // Only attached data: parts given, record untouched.
    ServiceLog::calls.clear();
    ReleasePlayListEntryData(dst, PLE_FREE_KEEP_RECORD, PLE_PART_EQ);
    EXPECT_EQ(ServiceLog::calls, "freeEq;");
    EXPECT_EQ(dst->ple_EqBlock, nullptr);
    EXPECT_EQ(dst->ple_EffectCount, 2);

    src->ple_EqBlock = nullptr;
    FreePlayListEntry(src, 0);
    FreePlayListEntry(dst, 0);
    // Both arrays are freed with their objects (the sanitizer build reports one left behind).
    EXPECT_EQ(ServiceLog::calls, "freeEq;");
}

TEST_F(ObjectRecordsTest, ReleaseResetsAllButTheSerialAndCanKeepTheLinks)
{
    PlayListEntry* e = NewObject();
    const LONG serial = e->ple_Number;
    ListHeader list;
    int32_t count = 0;
    InitList(&list, &count);
    AddTailLocked(&list, e, &count, 0);
    e->ple_StartZeit = 77;
    ReleasePlayListEntryData(e, PLE_FREE_KEEP_LINKS, PLE_PART_ALL);
    EXPECT_EQ(e->ple_Number, serial);
    EXPECT_EQ(e->ple_StartZeit, 0);
    EXPECT_EQ(GetHead(&list), e);
    RemoveLocked(e, &count, 0);
    e->ple_RefCount = 1;
    FreePlayListEntry(e, 0);
}

namespace
{
// The source carries a fade pair (2 leads, +1 with partner 17; 17 follows, -1) and a curve that
// stands alone (0). The copy through the store and the fade rebuild are the owners' and logged.
struct CurveWorld
{
    static inline std::string log;

    static void Install()
    {
        log.clear();
        halmora::seams::TracksServices n{};
        n.copyCurveViaStore = [](ProjektInfo*, AutomationCurve* t, const AutomationCurve*) {
            log += "store" + std::to_string(t->ac_Id) + ";";
        };
        halmora::seams::Install(n);
        halmora::seams::ObjectEditorServices editor{};
        editor.rebuildFadeCurve = [](PlayListEntry*, int32_t kind) {
            log += "rebuild" + std::to_string(kind) + ";";
        };
        halmora::seams::Install(editor);
    }
};

std::vector<int64_t> PointPositions(const AutomationCurve* curve)
{
    std::vector<int64_t> positions;
    for (const RubberListEntry* p = curve ? FirstPoint(curve) : nullptr; p; p = NextPoint(p))
        positions.push_back(p->rle_Position);
    return positions;
}
} // namespace

TEST_F(ObjectRecordsTest, CurvePassesCopyLinkOrRebuildByPairDirectionAndFlags)
{
    CurveWorld::Install();
    PlayListEntry* src = NewObject();
    PlayListEntry* ref = NewObject();
    for (const int32_t id : {2, 17, 0})
    {
        AutomationCurve* curve = CreateObjectCurve(src, id);
        ASSERT_NE(curve, nullptr);
        AppendPointToCurve(curve, 10 * (id + 1), 0.5f, 0, 0.0, 0);
        AppendPointToCurve(curve, 100 * (id + 1), 0.25f, 0, 0.0, 0);
    }
    AutomationCurve* referenceCurve = CreateObjectCurve(ref, 0);
    ASSERT_NE(referenceCurve, nullptr);
    AppendPointToCurve(referenceCurve, 5, 1.0f, 0, 0.0, 0);

    struct PassCase
    {
        DWORD flags;
        int32_t passes;
        const char* log;
        bool leadCopied, followerCopied, aloneLinked;
    };
    const PassCase cases[] = {
        {0, 1, "", true, true, false},
        {PLE_ASSIGN_VIA_STORE, 2, "store2;rebuild17;", false, false, false},
        {PLE_ASSIGN_LINK_CURVES, 1, "store2;", false, false, true},
    };
    for (const PassCase& c : cases)
    {
        CurveWorld::log.clear();
        PlayListEntry* dst = NewObject();
        EXPECT_EQ(AssignPlayListEntry(nullptr, dst, src, c.flags, nullptr, ref, nullptr), c.passes) << c.flags;
        EXPECT_EQ(CurveWorld::log, c.log) << c.flags;
        // Every source curve has its target; copies carry the source's points.
        for (const int32_t id : {2, 17, 0})
            ASSERT_NE(FindObjectCurve(dst, id), nullptr) << c.flags << " id " << id;
        const auto copied = [&](int32_t id) {
            return PointPositions(FindObjectCurve(dst, id)) == PointPositions(FindObjectCurve(src, id));
        };
        EXPECT_EQ(copied(2), c.leadCopied) << c.flags;
        EXPECT_EQ(copied(17), c.followerCopied) << c.flags;
        AutomationCurve* alone = FindObjectCurve(dst, 0);
        EXPECT_EQ(LinkedCurveOf(alone), c.aloneLinked ? referenceCurve : nullptr) << c.flags;
        EXPECT_EQ(PointPositions(alone), c.aloneLinked ? std::vector<int64_t>{} : PointPositions(FindObjectCurve(src, 0)))
            << c.flags;
        FreePlayListEntry(dst, 0);
    }
    EXPECT_EQ(referenceCurve->ac_LinkCount, 1);

    // Only attached data: no curve pass at all.
    CurveWorld::log.clear();
    PlayListEntry* dst = NewObject();
    EXPECT_EQ(AssignPlayListEntry(nullptr, dst, src, PLE_ASSIGN_NO_RECORD, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CurveWorld::log, "");
    EXPECT_EQ(dst->ple_CurveCount, 0);
    FreePlayListEntry(dst, 0);
    FreePlayListEntry(src, 0);
    FreePlayListEntry(ref, 0);
}

namespace
{
struct PluginRemoval
{
    static inline uint64_t mode = 0;
};
} // namespace

TEST_F(ObjectRecordsTest, PluginRemovalModeFollowsTheReleaseFlags)
{
    halmora::seams::PluginsServices n{};
    n.removeObjectPlugins = [](PlayListEntry*, uint64_t mode) { PluginRemoval::mode = mode; };
    halmora::seams::Install(n);
    struct ModeCase
    {
        DWORD flags;
        DWORD parts;
        uint64_t mode;
    };
    const ModeCase cases[] = {
        {PLE_FREE_KEEP_RECORD, 0x402608, 0x100000047ull},
        {PLE_FREE_KEEP_RECORD, PLE_PART_PLUGINS, 14},
        {PLE_FREE_KEEP_RECORD | 0x1000, PLE_PART_PLUGINS, 14 + 0x40000},
        {PLE_FREE_KEEP_RECORD | 0x40000000, PLE_PART_PLUGINS, 14 + (1ull << 29)},
        {PLE_FREE_KEEP_RECORD | 0x1000, 0x402608, 0x100000047ull + 0x40000},
    };
    PlayListEntry* e = NewObject();
    for (const ModeCase& c : cases)
    {
        PluginRemoval::mode = 0;
        e->ple_PluginArray = reinterpret_cast<VSTPluginArray*>(0x40);
        ReleasePlayListEntryData(e, c.flags, c.parts);
        EXPECT_EQ(PluginRemoval::mode, c.mode) << std::hex << c.flags << " " << c.parts;
        EXPECT_EQ(e->ple_PluginArray, nullptr);
    }
    FreePlayListEntry(e, 0);
}

TEST_F(ObjectRecordsTest, AraReferencesAreClearedOnlyForAFreshCopy)
{
    PlayListEntry* src = NewObject();
    src->ple_playbackRegionRef = 11;
    src->ple_audioModificationRef = 12;
    src->ple_audioModificationID = 13;
    struct AraCase
    {
        DWORD flags;
        bool cleared;
    };
    const AraCase cases[] = {
        {0, false},
        {PLE_ASSIGN_CLEAR_ARA, true},
        {PLE_ASSIGN_CLEAR_ARA | PLE_ASSIGN_KEEP_ARA, false},
        {PLE_ASSIGN_CLEAR_ARA | 0x80000000u, false}, // a negative flags value keeps them
    };
    for (const AraCase& c : cases)
    {
        PlayListEntry* dst = NewObject();
        const LONG ownId = dst->ple_audioModificationID = 99;
        AssignPlayListEntry(nullptr, dst, src, c.flags, nullptr, nullptr, nullptr);
        EXPECT_EQ(dst->ple_playbackRegionRef, c.cleared ? 0 : 11) << std::hex << c.flags;
        EXPECT_EQ(dst->ple_audioModificationRef, c.cleared ? 0 : 12) << std::hex << c.flags;
        EXPECT_EQ(dst->ple_audioModificationID, c.cleared ? ownId : 13) << std::hex << c.flags;
        FreePlayListEntry(dst, 0);
    }
    FreePlayListEntry(src, 0);
}

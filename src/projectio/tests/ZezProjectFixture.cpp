#include "ZezProjectFixture.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/seams/RoutingServices.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezMidi.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zeztest
{
namespace
{
std::string FixtureJoin(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<SampleInfo*> FixtureTracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

std::vector<PlayListEntry*> FixtureObjects(SampleInfo* track)
{
    std::vector<PlayListEntry*> objects;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
        objects.push_back(static_cast<PlayListEntry*>(n));
    return objects;
}

// The file a source track plays and its index in its wave project ("", -1: none).
std::pair<std::string, int> SourceOf(const SampleInfo* source)
{
    if (!source || !source->si_Projekt)
        return {"", -1};
    int index = 0;
    for (ListNode* n = GetHead(&source->si_Projekt->pi_Tracks); n && n != source; n = GetSucc(n))
        ++index;
    return {GetProjektFileName(source->si_Projekt, 0, 0), index};
}

void ExpectSameRoutes(const TrackRouteTable* a, const TrackRouteTable* b, const std::string& where)
{
    ASSERT_EQ(a != nullptr, b != nullptr) << where;
    if (!a)
        return;
    ASSERT_EQ(a->rt_Count, b->rt_Count) << where;
    EXPECT_EQ(a->rt_Flags & RT_BYPASS_SENDS, b->rt_Flags & RT_BYPASS_SENDS) << where;
    for (int32_t i = 0; i < a->rt_Count; ++i)
    {
        const TrackRoute& x = a->Entries()[i];
        const TrackRoute& y = b->Entries()[i];
        const std::string slot = where + " route " + std::to_string(i);
        EXPECT_EQ(x.tr_Target, y.tr_Target) << slot;
        if (x.tr_Target == kRouteFree && y.tr_Target == kRouteFree)
            continue;
        EXPECT_EQ(x.tr_Flags, y.tr_Flags) << slot;
        EXPECT_EQ(x.tr_Gain, y.tr_Gain) << slot;
        EXPECT_EQ(x.tr_Pan.tp_Flags, y.tr_Pan.tp_Flags) << slot;
        EXPECT_EQ(x.tr_Pan.tp_LawDepth, y.tr_Pan.tp_LawDepth) << slot;
        EXPECT_EQ(x.tr_Pan.tp_Pan, y.tr_Pan.tp_Pan) << slot;
        EXPECT_EQ(x.tr_Pan.tp_Extra, y.tr_Pan.tp_Extra) << slot;
    }
}

// The channel a track's record stands for: its kept fields, or a default channel's (what the
// writer stores for a track without either); a master channel without a second volume plays
// the first on both sides.
ZezChannelFields EffectiveChannel(ProjektInfo* p, SampleInfo* track)
{
    const ZezChannelFields* kept = FindZezChannelFields(p, track);
    ZezChannelFields f = kept ? *kept : ZezChannelFields{};
    if (IsZezMasterTrack(p, track) && f.volume2 == ZEZ_UNSET_FLOAT)
        f.volume2 = f.volume;
    return f;
}

void ExpectSameChannel(const ZezChannelFields* a, const ZezChannelFields* b, const std::string& where)
{
    EXPECT_EQ(a->flags, b->flags) << where;
    EXPECT_EQ(a->volume, b->volume) << where;
    EXPECT_EQ(a->volume2, b->volume2) << where;
    EXPECT_EQ(a->pan, b->pan) << where;
    EXPECT_EQ(a->pan2, b->pan2) << where;
    EXPECT_EQ(a->altVolume, b->altVolume) << where;
    EXPECT_EQ(a->centerReduction, b->centerReduction) << where;
    EXPECT_EQ(a->panValue, b->panValue) << where;
    EXPECT_EQ(a->number, b->number) << where;
    EXPECT_EQ(a->output, b->output) << where;
    EXPECT_EQ(std::memcmp(a->order, b->order, sizeof a->order), 0) << where;
    EXPECT_EQ(a->eqOutputGain, b->eqOutputGain) << where;
    ExpectSameRoutes(a->routes.get(), b->routes.get(), where);
}

void ExpectSamePoints(const std::vector<ZezCurvePoint>& a, const std::vector<ZezCurvePoint>& b, const std::string& where)
{
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t k = 0; k < a.size(); ++k)
    {
        EXPECT_EQ(a[k].position, b[k].position) << where << " point " << k;
        EXPECT_EQ(a[k].value, b[k].value) << where << " point " << k;
        EXPECT_EQ(a[k].flags, b[k].flags) << where << " point " << k;
        EXPECT_EQ(a[k].extra, b[k].extra) << where << " point " << k;
    }
}

void ExpectSameObject(ProjektInfo* /*pa*/, const PlayListEntry* a, ProjektInfo* /*pb*/, const PlayListEntry* b,
                      const std::string& where)
{
    EXPECT_STREQ(a->ple_Name, b->ple_Name) << where;
    EXPECT_EQ(a->ple_StartZeit, b->ple_StartZeit) << where;
    EXPECT_EQ(a->ple_EndZeit, b->ple_EndZeit) << where;
    EXPECT_EQ(a->ple_SourceStart, b->ple_SourceStart) << where;
    EXPECT_EQ(a->ple_SourceEnd, b->ple_SourceEnd) << where;
    // The fade-switch mirror bits and bit 1 of the second word are the fade code's, not stored.
    EXPECT_EQ(a->ple_Flags & 0xE7E3FFFFu, b->ple_Flags & 0xE7E3FFFFu) << where;
    EXPECT_EQ(a->ple_Flags2 & ~0x2u, b->ple_Flags2 & ~0x2u) << where;
    EXPECT_EQ(a->ple_Flags3 | 1u, b->ple_Flags3 | 1u) << where; // bit 0: the word was in the file
    EXPECT_EQ(a->ple_GroupNumber, b->ple_GroupNumber) << where;
    EXPECT_EQ(a->ple_SavedGroupNumber, b->ple_SavedGroupNumber) << where;
    EXPECT_EQ(a->ple_FadeInLen, b->ple_FadeInLen) << where;
    EXPECT_EQ(a->ple_FadeOutLen, b->ple_FadeOutLen) << where;
    EXPECT_EQ(a->ple_FadeInAnchorRatio, b->ple_FadeInAnchorRatio) << where;
    EXPECT_EQ(a->ple_FadeOutAnchorRatio, b->ple_FadeOutAnchorRatio) << where;
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*a), halmora::model::ObjectVolumeWord(*b)) << where;
    EXPECT_EQ(a->ple_Gain, b->ple_Gain) << where;
    EXPECT_EQ(a->ple_Pan, b->ple_Pan) << where;
    EXPECT_EQ(a->ple_StretchFactor, b->ple_StretchFactor) << where;
    EXPECT_EQ(a->ple_ShortSetting, b->ple_ShortSetting) << where;
    EXPECT_EQ(SourceOf(a->ple_SI), SourceOf(b->ple_SI)) << where;
    EXPECT_EQ(a->ple_SourceProjekt != nullptr, b->ple_SourceProjekt != nullptr) << where;
    if (a->ple_SourceProjekt && b->ple_SourceProjekt)
        EXPECT_EQ(std::string(GetProjektFileName(a->ple_SourceProjekt, 0, 0)),
                  std::string(GetProjektFileName(b->ple_SourceProjekt, 0, 0)))
            << where;
    EXPECT_EQ(a->ple_MidiProjekt != nullptr, b->ple_MidiProjekt != nullptr) << where;
    if (a->ple_MidiProjekt && b->ple_MidiProjekt)
        EXPECT_STREQ(a->ple_MidiProjekt->pi_Name, b->ple_MidiProjekt->pi_Name) << where;
    ExpectSameRoutes(a->ple_RouteTable, b->ple_RouteTable, where);
    const std::vector<ZezObjectCurve> cva = ZezObjectCurvesOf(a), cvb = ZezObjectCurvesOf(b);
    const std::vector<ZezObjectCurve>* ca = &cva;
    const std::vector<ZezObjectCurve>* cb = &cvb;
    ASSERT_EQ(ca && !ca->empty(), cb && !cb->empty()) << where;
    if (!ca || ca->empty())
        return;
    ASSERT_EQ(ca->size(), cb->size()) << where;
    for (size_t i = 0; i < ca->size(); ++i)
    {
        const ZezObjectCurve& x = (*ca)[i];
        const ZezObjectCurve& y = (*cb)[i];
        const std::string curve = where + " curve " + std::to_string(i);
        EXPECT_EQ(x.id, y.id) << curve;
        EXPECT_EQ(x.flags, y.flags) << curve;
        EXPECT_EQ(x.setting16, y.setting16) << curve;
        EXPECT_EQ(std::memcmp(x.data, y.data, sizeof x.data), 0) << curve;
        EXPECT_EQ(x.setting44, y.setting44) << curve;
        EXPECT_EQ(x.setting48, y.setting48) << curve;
        EXPECT_EQ(x.lower, y.lower) << curve;
        EXPECT_EQ(x.upper, y.upper) << curve;
        ExpectSamePoints(x.points, y.points, curve);
    }
}

void ExpectSameTrack(ProjektInfo* pa, SampleInfo* a, ProjektInfo* pb, SampleInfo* b, const std::string& where)
{
    EXPECT_STREQ(a->si_Name, b->si_Name) << where;
    EXPECT_EQ(a->si_TrackFlags & ~0x200u, b->si_TrackFlags & ~0x200u) << where;
    EXPECT_EQ(a->si_TrackFlags2 & ~0x3C40u, b->si_TrackFlags2 & ~0x3C40u) << where;
    EXPECT_EQ(a->si_Number, b->si_Number) << where;
    EXPECT_EQ(a->si_Identifier, b->si_Identifier) << where;
    EXPECT_EQ(a->si_TypeFlags, b->si_TypeFlags) << where;
    EXPECT_EQ(a->si_InstrumentIndex, b->si_InstrumentIndex) << where;
    EXPECT_EQ(IsZezMasterTrack(pa, a), IsZezMasterTrack(pb, b)) << where;
    const ZezChannelFields ca = EffectiveChannel(pa, a);
    const ZezChannelFields cb = EffectiveChannel(pb, b);
    ExpectSameChannel(&ca, &cb, where);
    ASSERT_EQ(a->si_LaneCount, b->si_LaneCount) << where;
    for (LONG i = 0; i < a->si_LaneCount; ++i)
    {
        EXPECT_EQ(a->si_Lanes[i].tl_Flags, b->si_Lanes[i].tl_Flags) << where << " lane " << i;
        EXPECT_EQ(a->si_Lanes[i].tl_Height, b->si_Lanes[i].tl_Height) << where << " lane " << i;
        EXPECT_EQ(a->si_Lanes[i].tl_Kind, b->si_Lanes[i].tl_Kind) << where << " lane " << i;
    }
    const std::vector<ZezTrackCurve> tva = ZezTrackCurvesOf(a), tvb = ZezTrackCurvesOf(b);
    const std::vector<ZezTrackCurve>* va = &tva;
    const std::vector<ZezTrackCurve>* vb = &tvb;
    ASSERT_EQ(va && !va->empty(), vb && !vb->empty()) << where;
    if (va && !va->empty())
    {
        ASSERT_EQ(va->size(), vb->size()) << where;
        for (size_t i = 0; i < va->size(); ++i)
        {
            const ZezTrackCurve& x = (*va)[i];
            const ZezTrackCurve& y = (*vb)[i];
            const std::string curve = where + " curve " + std::to_string(i);
            EXPECT_EQ(x.id, y.id) << curve;
            EXPECT_EQ(x.subIndex, y.subIndex) << curve;
            EXPECT_EQ(x.flags, y.flags) << curve;
            EXPECT_EQ(x.setting16, y.setting16) << curve;
            EXPECT_STREQ(x.name, y.name) << curve;
            EXPECT_EQ(x.pluginSlot, y.pluginSlot) << curve;
            EXPECT_EQ(x.parameter, y.parameter) << curve;
            EXPECT_EQ(x.setting96, y.setting96) << curve;
            EXPECT_EQ(x.float104, y.float104) << curve;
            EXPECT_EQ(x.float108, y.float108) << curve;
            ExpectSamePoints(x.points, y.points, curve);
        }
    }
    const std::vector<PlayListEntry*> oa = FixtureObjects(a);
    const std::vector<PlayListEntry*> ob = FixtureObjects(b);
    ASSERT_EQ(oa.size(), ob.size()) << where;
    for (size_t i = 0; i < oa.size(); ++i)
        ExpectSameObject(pa, oa[i], pb, ob[i], where + " object " + std::to_string(i));
}

// The objects' settings: distinct per track, so that a field read into another track's object
// or left at its default shows.
void FixtureObject(ProjektInfo* zez, SampleInfo* track, int i, ProjektInfo* wave)
{
    auto* source = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    const int64_t start = 1000 + 4410 * i;
    const int64_t sourceStart = 100 * (i + 1);
    PlayListEntry* o = AddZezObject(track, start, start + 20000, sourceStart, ("Take " + std::to_string(i)).c_str());
    SetZezObjectSource(o, source);
    o->ple_FadeInLen = 300 + 50 * i;
    o->ple_FadeOutLen = 900 - 40 * i;
    o->ple_Flags = i % 2 ? PLE_F_FADEIN_COSINE : PLE_F_FADEOUT_COSINE;
    o->ple_GroupNumber = static_cast<SHORT>(i + 1);
    halmora::model::SetObjectVolumeWord(*o, 30000 + 1000 * i);
    o->ple_Gain = 65535 - 2000 * i;
    o->ple_Pan = 1234.0f - 500.0f * i;
    o->ple_Flags3 = 0x200000 | 1; // "Smooth", the word present
    o->ple_FadeInAnchorRatio = 0.25;
    o->ple_FadeOutAnchorRatio = 0.5;
    (void)zez;
}
} // namespace

bool WriteFixtureSources(const std::string& folder, LONG rate, std::vector<FixtureSource>* sources)
{
    using halmora::testing::RunTool;
    using halmora::testing::ToolExists;
    if (!ToolExists("sox") || !ToolExists("ffmpeg"))
        return false;
    const struct
    {
        int bits, channels;
        bool rf64;
    } kinds[kFixtureAudioTracks] = {{16, 1, false}, {16, 2, false}, {24, 1, false}, {24, 2, false},
                                    {16, 2, true},  {16, 1, false}, {24, 2, false}, {24, 1, false}};
    sources->clear();
    for (int i = 0; i < kFixtureAudioTracks; ++i)
    {
        FixtureSource s;
        s.bits = kinds[i].bits;
        s.channels = kinds[i].channels;
        s.rf64 = kinds[i].rf64;
        s.frequency = 220 + 110 * i;
        s.path = FixtureJoin(folder, "source" + std::to_string(i) + ".wav");
        const std::string tone = std::to_string(s.frequency);
        std::vector<std::string> argv;
        if (s.rf64)
            argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=" + tone + ":sample_rate=" + std::to_string(rate) + ":duration=1", "-ac", "2",
                    "-c:a", "pcm_s16le", "-rf64", "always", s.path};
        else
            argv = {"sox", "-n", "-r", std::to_string(rate), "-b", std::to_string(s.bits), "-c",
                    std::to_string(s.channels), s.path, "synth", "1", "sine", tone, "gain", "-6"};
        if (!RunTool(argv))
            return false;
        sources->push_back(s);
    }
    return true;
}

ProjektInfo* BuildFixtureProject(const std::string& folder, LONG rate, const std::vector<FixtureSource>& sources)
{
    const std::string path = FixtureJoin(folder, "Fixture.ZEZ");
    ProjektInfo* zez = NewZezProjektWithTracks(rate * 4, rate, kFixtureAudioTracks + 1, 0, path.c_str());
    if (!zez || sources.size() != kFixtureAudioTracks)
        return zez;
    const std::vector<SampleInfo*> tracks = FixtureTracks(zez);
    for (int i = 0; i < kFixtureAudioTracks + 2; ++i)
    {
        SampleInfo* track = tracks[static_cast<size_t>(i)];
        const bool master = i == kFixtureAudioTracks + 1;
        track->si_Identifier = 0x1000 + i;
        ZezChannelFields& fields = ZezChannelFieldsOf(zez, track);
        fields.flags = master ? ZEZ_CHANNEL_MASTER | ZEZ_CHANNEL_EQ_OFF : ZEZ_CHANNEL_TRACK | ZEZ_CHANNEL_EQ_OFF;
        fields.number = i + 1;
        fields.volume = 32767.0f - 2000.0f * (i % 4);
        fields.pan = i % 3 == 0 ? 0.0f : i % 3 == 1 ? -8192.0f : 8192.0f;
        if (master)
        {
            fields.volume2 = fields.volume; // a master channel plays both sides
            continue;
        }
        if (i == kFixtureBusTrack)
        {
            SetZezTrackName(track, "AUX 1");
            track->si_TypeFlags |= 0x4; // it receives sends
            continue;
        }
        SetZezTrackName(track, ("Source " + std::to_string(i)).c_str());
        std::string why;
        ProjektInfo* wave = OpenWaveFileAsProjekt(sources[static_cast<size_t>(i)].path.c_str(), &why);
        if (!wave)
        {
            ADD_FAILURE() << sources[static_cast<size_t>(i)].path << ": " << why;
            continue;
        }
        FixtureObject(zez, track, i, wave);
    }
    // The one send: the first track to the bus, post-fader, at half level.
    ZezChannelFields& first = ZezChannelFieldsOf(zez, tracks[0]);
    int32_t slot = -1;
    if (TrackRoute* send = FindTrackRouteSlot(first.routes.address(), kFixtureBusTrack, true, &slot, 0, -1))
        send->tr_Gain = 0.5f;
    // The program's own hand-over: the routing code's mixer channels take the fields.
    halmora::seams::Routing().takeOverChannels(zez);
    return zez;
}

void DeleteAllProjects()
{
    if (!g_ProjectStore)
        return;
    while (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List))
        DeleteProjekt(static_cast<ProjektInfo*>(n));
    while (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List))
        DeleteProjekt(static_cast<ProjektInfo*>(n));
}

void ExpectSameZezProject(ProjektInfo* a, ProjektInfo* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    halmora::seams::Routing().handBackChannels(a);
    halmora::seams::Routing().handBackChannels(b);
    EXPECT_EQ(a->pi_Length, b->pi_Length);
    EXPECT_EQ(a->pi_SampleRate, b->pi_SampleRate);
    const std::vector<SampleInfo*> ta = FixtureTracks(a);
    const std::vector<SampleInfo*> tb = FixtureTracks(b);
    ASSERT_EQ(ta.size(), tb.size());
    for (size_t i = 0; i < ta.size(); ++i)
        ExpectSameTrack(a, ta[i], b, tb[i], "track " + std::to_string(i));
}
} // namespace zeztest

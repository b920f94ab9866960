// Track curves, object curves and lanes in the project file: the records byte for byte (read
// back with the test's own RIFF walker), the numbering of curves in the file, and the
// reader's rules for older, short and stray records.
#include "projectio/ZezCurves.h"
#include "model/projects/ProjektClose.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezProjektRecords.h"

#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/records/ExtensionBlocks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zeztest;

namespace
{
void CurvesQuietBox(const char*) {}
void CurvesQuietLog(const char*, int32_t) {}

class ZezCurves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = CurvesQuietBox;
        hooks.writeLog = CurvesQuietLog;
        old_ = halmora::seams::Install(hooks);
    }
    void TearDown() override { halmora::seams::Install(old_); }
    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

float LeF32(const Bytes& b, size_t at)
{
    uint32_t u = Le32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
double LeF64(const Bytes& b, size_t at)
{
    uint64_t u = Le32(b, at) | (uint64_t{Le32(b, at + 4)} << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
uint64_t Le64(const Bytes& b, size_t at) { return Le32(b, at) | (uint64_t{Le32(b, at + 4)} << 32); }

ZezTrackCurve TrackCurve(LONG id, DWORD flags, std::initializer_list<std::pair<int64_t, double>> points)
{
    ZezTrackCurve c;
    c.id = id;
    c.flags = flags;
    for (auto [pos, value] : points)
        c.points.push_back({pos, value, 0x1, 0});
    return c;
}

// The chunks inside the first track list and inside its first object list.
struct TrackChunks
{
    std::vector<Found> track, object;
};
TrackChunks FirstTrack(const Bytes& file)
{
    TrackChunks out;
    for (const Found& f : TopLevel(file))
        if (f.id == "LIST:trks")
        {
            Found t = Children(file, f.data + 4, f.data + f.size).at(0);
            out.track = Children(file, t.data + 4, t.data + t.size);
            for (const Found& c : out.track)
                if (c.id == "LIST:objs" && out.object.empty())
                    out.object = Children(file, c.data + 4, c.data + c.size);
        }
    return out;
}

std::vector<std::string> Ids(const std::vector<Found>& chunks)
{
    std::vector<std::string> ids;
    for (const Found& f : chunks)
        ids.push_back(f.id);
    return ids;
}

Bytes ProjectWithTrack(uint32_t version, const Bytes& trackChunks)
{
    Bytes h(448, 0);
    h[8] = 1;
    h[16] = 0x44;
    h[17] = 0xAC;
    h[20] = 4;
    std::memcpy(h.data() + 384, &version, 4);
    return Form("RIFF", "QOLF", Cat({Chunk("SZEZ", h), Form("LIST", "trks", Form("LIST", "trck", trackChunks))}));
}

Bytes CntrBytes(uint32_t kind, uint32_t identity, uint32_t flags, uint32_t mode)
{
    Bytes b(116, 0);
    std::memcpy(b.data(), &kind, 4);
    std::memcpy(b.data() + 8, &flags, 4);
    std::memcpy(b.data() + 100, &identity, 4);
    std::memcpy(b.data() + 112, &mode, 4);
    return b;
}

Bytes RubbBytes(int64_t pos, int32_t whole, uint32_t flags, uint32_t kind, float value, float exact, bool longForm)
{
    Bytes b;
    Put64(b, static_cast<uint64_t>(pos));
    Put32(b, static_cast<uint32_t>(whole));
    Put32(b, flags);
    Put32(b, kind);
    uint32_t u;
    std::memcpy(&u, &value, 4);
    Put32(b, u);
    if (longForm)
    {
        std::memcpy(&u, &exact, 4);
        Put32(b, u);
        Put32(b, 0);
    }
    return b;
}
} // namespace

TEST_F(ZezCurves, TrackCurvesAreNumberedFromTwoSkippingNineteen)
{
    // Volume, pan and kind 19 keep their numbers; twenty further curves get 2..18, 20, 21, 22.
    LONG next = 2;
    std::vector<LONG> kinds;
    for (LONG id : {0, 0x10000001, 1, 19})
        kinds.push_back(ZezTrackCurveFileKind(id, &next));
    for (int i = 0; i < 19; ++i)
        kinds.push_back(ZezTrackCurveFileKind(0x10000100 + i, &next));
    EXPECT_EQ(kinds[0], 0);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds[2], 1);
    EXPECT_EQ(kinds[3], 19);
    EXPECT_EQ(kinds[4], 3);
    EXPECT_EQ(kinds[19], 18);
    EXPECT_EQ(kinds[20], 20);
    EXPECT_EQ(kinds[22], 22);
    // Object curves: 0/1 and 17/18 change places in the file; plug-in identities with the
    // alternative flag carry bit 30 instead of bit 28.
    EXPECT_EQ(ZezObjectCurveFileKind(0), 17);
    EXPECT_EQ(ZezObjectCurveFileKind(18), 1);
    EXPECT_EQ(ZezObjectCurveFileKind(20), 20);
    EXPECT_EQ(ZezStoredCurveIdentity(0x10000042, ZEZ_CURVE_PLUGIN_ALT), 0x40000042);
    EXPECT_EQ(ZezStoredCurveIdentity(0x10000042, 0), 0x10000042);
}

TEST_F(ZezCurves, CurveLaneAndPointRecordsAreWrittenByteForByte)
{
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    SampleInfo* track = AddZezTrack(p, "T");
    std::vector<ZezTrackCurve> curves;
    ZezTrackCurve volume = TrackCurve(0, ZEZ_CURVE_EXACT | 0x3, {{10, -1200.0}});
    volume.subIndex = -1;
    volume.setting16 = 77;
    std::strcpy(volume.name, "Volume");
    curves.push_back(volume);
    ZezTrackCurve plugin = TrackCurve(0x10000042, ZEZ_CURVE_PLUGIN_ALT | 0x1, {{5, 123.75}, {6, -5.0}});
    plugin.pluginSlot = 3;
    plugin.parameter = 9;
    plugin.float104 = 0.5f;
    curves.push_back(plugin);
    curves.push_back(TrackCurve(ZEZ_CURVE_NO_POINTS, 0, {{1, 1.0}}));
    ASSERT_TRUE(SetZezTrackCurves(track, curves));
    ASSERT_TRUE(AddZezLane(track, 0x1, 80, 0x10000042));

    PlayListEntry* object = AddZezObject(track, 0, 1000, 0, "O");
    std::vector<ZezObjectCurve> objectCurves;
    ZezObjectCurve fade;
    fade.id = 7; // points of kind 7 stay out of the file
    fade.points.push_back({1, 2.0, 0, 0});
    objectCurves.push_back(fade);
    ZezObjectCurve warp;
    warp.id = 20;
    warp.setting48 = 0x1234;
    warp.points.push_back({100, 1.25, 0x4, -7});
    objectCurves.push_back(warp);
    ZezObjectCurve volumeCurve;
    volumeCurve.id = 0;
    volumeCurve.flags = ZEZ_CURVE_EXACT;
    volumeCurve.points.push_back({50, -300.5, 0x8, 0});
    objectCurves.push_back(volumeCurve);
    ASSERT_TRUE(SetZezObjectCurves(object, objectCurves));

    const std::string path = dir_ / "Curves.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes file = ReadFile(path);
    TrackChunks found = FirstTrack(file);
    EXPECT_EQ(Ids(found.track), (std::vector<std::string>{"trci", "cntr", "rubb", "cntr", "rubb", "rubb", "cntr",
                                                          "lane", "LIST:objs"}));
    const Found& cntr = found.track.at(1);
    ASSERT_EQ(cntr.size, 116u);
    EXPECT_EQ(Le32(file, cntr.data + 0), 0u);
    EXPECT_EQ(Le32(file, cntr.data + 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(file, cntr.data + 8), 0x3u); // the exact flag travels at 112
    EXPECT_EQ(Le32(file, cntr.data + 16), 77u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + cntr.data + 20)), "Volume");
    EXPECT_EQ(Le32(file, cntr.data + 112), 2u);
    const Found& exactPoint = found.track.at(2);
    ASSERT_EQ(exactPoint.size, 32u);
    EXPECT_EQ(Le64(file, exactPoint.data), 10u);
    EXPECT_EQ(static_cast<int32_t>(Le32(file, exactPoint.data + 8)), -1200);
    EXPECT_EQ(Le32(file, exactPoint.data + 12), 0x201u);
    EXPECT_EQ(Le32(file, exactPoint.data + 16), 0u);
    EXPECT_EQ(LeF32(file, exactPoint.data + 24), -1200.0f);
    EXPECT_EQ(Le32(file, exactPoint.data + 28), 0u);
    const Found& pluginHeader = found.track.at(3);
    EXPECT_EQ(Le32(file, pluginHeader.data + 0), 2u);
    EXPECT_EQ(Le32(file, pluginHeader.data + 88), 3u);
    EXPECT_EQ(Le32(file, pluginHeader.data + 92), 9u);
    EXPECT_EQ(Le32(file, pluginHeader.data + 100), 0x40000042u);
    EXPECT_EQ(LeF32(file, pluginHeader.data + 104), 0.5f);
    EXPECT_EQ(Le32(file, pluginHeader.data + 112), 0u);
    const Found& plainPoint = found.track.at(4);
    ASSERT_EQ(plainPoint.size, 24u);
    EXPECT_EQ(Le32(file, plainPoint.data + 8), 123u);
    EXPECT_EQ(Le32(file, plainPoint.data + 12), 0x1u);
    EXPECT_EQ(Le32(file, plainPoint.data + 16), 2u);
    EXPECT_EQ(LeF32(file, plainPoint.data + 20), 123.75f);
    EXPECT_EQ(Le32(file, found.track.at(6).data), 3u); // identity 21: header only
    const Found& lane = found.track.at(7);
    ASSERT_EQ(lane.size, 12u);
    EXPECT_EQ(Le32(file, lane.data), 1u);
    EXPECT_EQ(Le32(file, lane.data + 4), 80u);
    EXPECT_EQ(Le32(file, lane.data + 8), 0x10000042u);

    EXPECT_EQ(Ids(found.object), (std::vector<std::string>{"objc", "orul", "orul", "orux", "orul", "orup"}));
    const Found& orul = found.object.at(1);
    ASSERT_EQ(orul.size, 92u);
    EXPECT_EQ(Le32(file, orul.data + 0), 7u);
    EXPECT_EQ(Le32(file, orul.data + 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(file, orul.data + 12), 0u);
    EXPECT_EQ(LeF32(file, orul.data + 84), -32767.0f);
    EXPECT_EQ(LeF32(file, orul.data + 88), 32767.0f);
    EXPECT_EQ(Le32(file, found.object.at(2).data + 48), 0x1234u);
    const Found& orux = found.object.at(3);
    ASSERT_EQ(orux.size, 40u);
    EXPECT_EQ(Le64(file, orux.data), 100u);
    EXPECT_EQ(Le32(file, orux.data + 8), 0x4u);
    EXPECT_EQ(Le32(file, orux.data + 12), 20u);
    EXPECT_EQ(LeF32(file, orux.data + 16), 1.25f);
    EXPECT_EQ(LeF64(file, orux.data + 24), 1.25);
    EXPECT_EQ(static_cast<int64_t>(Le64(file, orux.data + 32)), -7);
    const Found& volumeHeader = found.object.at(4);
    EXPECT_EQ(Le32(file, volumeHeader.data + 0), 17u); // the volume curve is kind 17 in the file
    EXPECT_EQ(Le32(file, volumeHeader.data + 12), 2u);
    const Found& orup = found.object.at(5);
    ASSERT_EQ(orup.size, 24u);
    EXPECT_EQ(static_cast<int32_t>(Le32(file, orup.data + 8)), -300);
    EXPECT_EQ(Le32(file, orup.data + 16), 17u);
    EXPECT_EQ(LeF32(file, orup.data + 20), -300.5f);

    // Read back: the plug-in curve comes back with the identity it was stored with.
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    auto* t = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks));
    const std::vector<ZezTrackCurve> backCurves = ZezTrackCurvesOf(t);
    const auto* back = &backCurves;
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[0].flags, ZEZ_CURVE_EXACT | 0x3);
    EXPECT_EQ((*back)[0].points.at(0).value, -1200.0);
    EXPECT_EQ((*back)[1].id, 0x40000042);
    EXPECT_EQ((*back)[1].points.at(0).value, 123.0); // whole numbers on reading
    EXPECT_TRUE((*back)[2].points.empty());
    ASSERT_EQ(t->si_LaneCount, 1);
    EXPECT_EQ(t->si_Lanes[0].tl_Height, 80);
    const std::vector<ZezObjectCurve> backObjectCurves =
        ZezObjectCurvesOf(static_cast<PlayListEntry*>(GetHead(&t->si_Objects)));
    const auto* backObject = &backObjectCurves;
    ASSERT_NE(backObject, nullptr);
    ASSERT_EQ(backObject->size(), 3u);
    EXPECT_TRUE((*backObject)[0].points.empty());
    EXPECT_EQ((*backObject)[1].points.at(0).extra, -7);
    EXPECT_EQ((*backObject)[2].id, 0);
    EXPECT_EQ((*backObject)[2].flags, ZEZ_CURVE_EXACT);
    EXPECT_EQ((*backObject)[2].points.at(0).value, -300.5);
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}

TEST_F(ZezCurves, ReaderPlacesPointsByKindAndVersion)
{
    struct Case
    {
        const char* what;
        uint32_t version;
        Bytes chunks;
        std::vector<std::pair<LONG, std::vector<double>>> expected; // curve id, point values
    };
    const Case cases[] = {
        {"a point of no curve read so far is dropped",
         15681,
         Cat({Chunk("trci", Bytes(872, 0)), Chunk("rubb", RubbBytes(0, 5, 0, 7, 5.0f, 0, false)),
              Chunk("cntr", CntrBytes(2, 0x10000001, 0, 0)), Chunk("rubb", RubbBytes(1, 6, 0, 2, 6.0f, 0, false)),
              Chunk("rubb", RubbBytes(2, 7, 0, 4, 7.0f, 0, false))}),
         {{0x10000001, {6.0}}}},
        {"a newer reader takes the exact value of a long point; out-of-range values are clamped",
         15681,
         Cat({Chunk("cntr", CntrBytes(1, 0, 0, 2)), Chunk("rubb", RubbBytes(3, 9, 0x200, 1, 999.0f, 40000.5f, true)),
              Chunk("rubb", RubbBytes(1, 0, 0, 1, -40000.0f, 0, false))}),
         {{1, {-32768.0, 32767.0}}}},
        {"the volume curve is only bounded below",
         15681,
         Cat({Chunk("cntr", CntrBytes(0, 0, 0, 0)), Chunk("rubb", RubbBytes(0, 0, 0, 0, 50000.7f, 0, false))}),
         {{0, {50000.0}}}},
        {"files before 7300 carry whole numbers; before 9200 the identity is the kind",
         7000,
         Cat({Chunk("cntr", CntrBytes(0, 0x10000001, 0x2, 0)), Chunk("rubb", RubbBytes(0, 11, 0, 0, 99.0f, 0, false)),
              Chunk("cntr", CntrBytes(5, 0x10000001, 0, 0)), Chunk("rubb", RubbBytes(0, 1, 0, 5, 1.0f, 0, false))}),
         {{0, {11.0}}}},
        {"points out of order are sorted; two at one position make a step, a third overwrites the second",
         15681,
         Cat({Chunk("cntr", CntrBytes(1, 0, 0, 0)), Chunk("rubb", RubbBytes(5, 0, 0, 1, 50.0f, 0, false)),
              Chunk("rubb", RubbBytes(3, 0, 0, 1, 30.0f, 0, false)), Chunk("rubb", RubbBytes(5, 0, 0, 1, 51.0f, 0, false)),
              Chunk("rubb", RubbBytes(3, 0, 0, 1, 31.0f, 0, false)), Chunk("rubb", RubbBytes(3, 0, 0, 1, 32.0f, 0, false))}),
         {{1, {30.0, 32.0, 50.0, 51.0}}}},
        {"a short header keeps the defaults",
         15681,
         Cat({Chunk("cntr", Bytes{19, 0, 0, 0}), Chunk("rubb", RubbBytes(4, 2, 0, 19, 2.0f, 0, false))}),
         {{19, {2.0}}}},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir_ / "in.ZEZ";
        WriteFile(path, ProjectWithTrack(c.version, c.chunks));
        ZezLoadResult result{};
        ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
        ASSERT_NE(p, nullptr) << c.what << ": " << result.failure;
        auto* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
        const std::vector<ZezTrackCurve> all = ZezTrackCurvesOf(track);
        const auto* curves = all.empty() ? nullptr : &all;
        std::vector<std::pair<LONG, std::vector<double>>> got;
        if (curves)
            for (const ZezTrackCurve& curve : *curves)
            {
                got.push_back({curve.id, {}});
                for (const ZezCurvePoint& pt : curve.points)
                    got.back().second.push_back(pt.value);
            }
        EXPECT_EQ(got, c.expected) << c.what;
        DeleteProjekt(p);
    }
}

TEST_F(ZezCurves, BrokenCurveChunksFailTheLoadCleanly)
{
    // A point chunk that claims more than its track list holds, and more lanes than a track may
    // have: both stop the load with a reason instead of reading or allocating past the file.
    Bytes passing = Chunk("rubb", RubbBytes(0, 0, 0, 0, 0, 0, false));
    passing[4] = 0xFF;
    passing[5] = 0xFF;
    Bytes lanes;
    for (int i = 0; i <= ZEZ_MAX_LANES; ++i)
    {
        Bytes lane;
        Put32(lane, 0);
        Put32(lane, 20);
        Put32(lane, static_cast<uint32_t>(100 + i));
        lanes = Cat({lanes, Chunk("lane", lane)});
    }
    for (const Bytes& chunks : {Cat({Chunk("cntr", CntrBytes(0, 0, 0, 0)), passing}), lanes})
    {
        const std::string path = dir_ / "broken.ZEZ";
        WriteFile(path, ProjectWithTrack(15681, chunks));
        ZezLoadResult result{};
        EXPECT_EQ(LoadZez(path.c_str(), 0, &result), nullptr);
        EXPECT_NE(result.status, ZEZ_LOAD_OK);
        EXPECT_NE(result.failure[0], 0);
    }
}

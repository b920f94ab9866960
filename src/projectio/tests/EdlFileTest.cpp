// The EDL text form: the writer's fixed columns, a write and read back that gives the same
// objects, gains, fades, curves and markers in every written version, and the reader's bounds
// on damaged files.
#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "platform/files/FileApi.h"
#include "projectio/EdlFile.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace zeztest;

namespace
{
void EdlQuietLog(const char*, int32_t) {}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<PlayListEntry*> Objects(SampleInfo* track)
{
    std::vector<PlayListEntry*> out;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
        out.push_back(static_cast<PlayListEntry*>(n));
    return out;
}

std::vector<SampleInfo*> Tracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> out;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        out.push_back(static_cast<SampleInfo*>(n));
    return out;
}

class EdlFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
        halmora::model::ModelHooks hooks{};
        hooks.writeLog = EdlQuietLog;
        oldHooks_ = halmora::seams::Install(hooks);
        oldPrompts_ = halmora::model::InstallPromptBackend(&silent_);
    }
    void TearDown() override
    {
        DeleteAllProjects();
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(oldHooks_);
    }

    std::string Write(ProjektInfo* p, LONG version)
    {
        const std::string path = dir_ / ("out" + std::to_string(version) + ".edl");
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WriteEdlFile(p, f, path.c_str(), 0, 0, 0, 0, nullptr, version), 1);
        CloseHandle(f);
        return path;
    }

    ProjektInfo* Read(const std::string& path)
    {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        ProjektInfo* p = ImportEdlFile(f, "t", path.c_str());
        CloseHandle(f);
        return p;
    }

    ProjektInfo* ReadText(const std::string& text)
    {
        const std::string path = dir_ / "in.edl";
        WriteFile(path, Bytes(text.begin(), text.end()));
        return Read(path);
    }

    // Two tracks over two wave files: gains, mute and lock, fades, a long name, a volume and a
    // pan curve, and markers of several kinds.
    ProjektInfo* Build()
    {
        std::vector<FixtureSource> sources;
        if (!WriteFixtureSources(dir_ / "", 48000, &sources))
            return nullptr;
        ProjektInfo* a = OpenWaveFileAsProjekt(sources[0].path.c_str(), nullptr);
        ProjektInfo* b = OpenWaveFileAsProjekt(sources[1].path.c_str(), nullptr);
        if (!a || !b)
            return nullptr;
        ProjektInfo* p = NewZezProjekt(96000, 48000);
        std::snprintf(p->pi_Name, sizeof p->pi_Name, "Edl.ZEZ");
        SampleInfo* t1 = AddZezTrack(p, "Drums");
        SampleInfo* t2 = AddZezTrack(p, "Voice");
        t2->si_TrackFlags |= SIT_MUTE;
        PlayListEntry* o1 = AddZezObject(t1, 1000, 21000, 500, "Kick");
        SetZezObjectSource(o1, static_cast<SampleInfo*>(GetHead(&a->pi_Tracks)));
        halmora::model::SetObjectVolumeWord(*o1, 32768); // about -6 dB
        o1->ple_FadeInLen = o1->ple_SavedFadeInLen = 300;
        o1->ple_FadeOutLen = o1->ple_SavedFadeOutLen = 700;
        o1->ple_FadeInCurve = -50;
        o1->ple_FadeOutCurve = 120;
        o1->ple_Flags |= PLE_F_FADEOUT_COSINE | PLE_F_LOCKED;
        PlayListEntry* o2 = AddZezObject(t2, 5000, 9000, 0, "A name with \"quotes\" removed later");
        SetZezObjectName(o2, "Vocal take 3");
        SetZezObjectSource(o2, static_cast<SampleInfo*>(GetHead(&b->pi_Tracks)));
        halmora::model::SetObjectVolumeWord(*o2, 65535);
        o2->ple_Flags |= PLE_F_MUTE_LEFT | PLE_F_MUTE_RIGHT;
        ZezTrackCurve volume;
        volume.id = ZEZ_CURVE_VOLUME;
        for (auto [pos, v] : {std::pair<int64_t, double>{2000, 0.0}, {4000, -16000.0}, {8000, 20000.0}})
        {
            ZezCurvePoint point;
            point.position = pos;
            point.value = v;
            volume.points.push_back(point);
        }
        ZezTrackCurve pan = volume;
        pan.id = ZEZ_CURVE_PAN;
        pan.points[1].value = -8192.0;
        SetZezTrackCurves(t1, {volume, pan});
        ZezChannelFieldsOf(p, t2).volume = 16000.0f;
        ZezChannelFieldsOf(p, t2).pan = 4096.0f;
        MarkerListEntry* cd = AddZezMarker(p, 0, 0, "Start");
        cd->mle_Flags |= MLE_FLAG_CD_TRACK | 0x800000;
        ZezKeptChunksFor(p).isrc[cd] = std::vector<char>({'D', 'E', 'A', 'B', 'C', '1', '2', '0', '0', '0', '0', '1', 0});
        AddZezMarker(p, 0, 4000, "Chorus");
        AddZezMarker(p, 0, 8000, "Pause")->mle_Flags |= MLE_FLAG_CD_PAUSE;
        return p;
    }

    halmora::model::SilentPromptBackend silent_;
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    halmora::model::ModelHooks oldHooks_{};
    TempDir dir_;
};

TEST_F(EdlFile, ObjectLinesKeepTheirColumns)
{
    ProjektInfo* p = Build();
    ASSERT_NE(p, nullptr) << "sox is needed for the fixture sources";
    const std::vector<std::string> lines = Lines(Write(p, 170));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Corvelane EDL File Format Version 1.7 ");
    EXPECT_EQ(lines[1], "Software Halmora ");
    EXPECT_EQ(lines[2], "Softversion 15681  ");
    EXPECT_EQ(lines[3], "Title: \"Edl.ZEZ\" ");
    EXPECT_EQ(lines[4], "Sample Rate: 48000 ");
    std::string object;
    for (const std::string& l : lines)
        if (l.find("\"Kick\"") != std::string::npos)
            object = l;
    const std::string golden =
        "      1     1        1000       21000         500       20500    -6.02  0  1          300   -50 "
        "\"*default\"                                  700   120 \"*default2\"                        \"Kick\"";
    EXPECT_EQ(object, golden);
    EXPECT_EQ(object.find("\"*default\""), 96u);
    EXPECT_EQ(object.find("\"Kick\""), 185u);
}

TEST_F(EdlFile, WrittenAndReadBackGivesTheSameProjectInEveryVersion)
{
    ProjektInfo* p = Build();
    ASSERT_NE(p, nullptr) << "sox is needed for the fixture sources";
    for (LONG version : {150, 160, 170})
    {
        ProjektInfo* back = Read(Write(p, version));
        ASSERT_NE(back, nullptr) << version;
        const auto ta = Tracks(p), tb = Tracks(back);
        ASSERT_GE(tb.size(), 2u);
        for (size_t t = 0; t < 2; ++t)
        {
            EXPECT_STREQ(ta[t]->si_Name, tb[t]->si_Name);
            EXPECT_EQ(ta[t]->si_TrackFlags & (SIT_MUTE | SIT_SOLO), tb[t]->si_TrackFlags & (SIT_MUTE | SIT_SOLO));
            const auto oa = Objects(ta[t]), ob = Objects(tb[t]);
            ASSERT_EQ(oa.size(), ob.size());
            for (size_t i = 0; i < oa.size(); ++i)
            {
                EXPECT_EQ(oa[i]->ple_StartZeit, ob[i]->ple_StartZeit);
                EXPECT_EQ(oa[i]->ple_EndZeit, ob[i]->ple_EndZeit);
                EXPECT_EQ(oa[i]->ple_SourceStart, ob[i]->ple_SourceStart);
                EXPECT_EQ(oa[i]->ple_SourceEnd, ob[i]->ple_SourceEnd);
                EXPECT_EQ(oa[i]->ple_SI, ob[i]->ple_SI);
                EXPECT_NEAR(20 * std::log10(halmora::model::ObjectVolumeGain(*oa[i])),
                            20 * std::log10(halmora::model::ObjectVolumeGain(*ob[i])), 0.01);
                EXPECT_EQ(oa[i]->ple_FadeInLen, ob[i]->ple_FadeInLen);
                EXPECT_EQ(oa[i]->ple_FadeOutLen, ob[i]->ple_FadeOutLen);
                EXPECT_EQ(oa[i]->ple_FadeInCurve, ob[i]->ple_FadeInCurve);
                EXPECT_EQ(oa[i]->ple_FadeOutCurve, ob[i]->ple_FadeOutCurve);
                const DWORD kept = PLE_F_LOCKED | PLE_F_MUTE_LEFT | PLE_F_MUTE_RIGHT | PLE_F_FADEIN_COSINE |
                                   PLE_F_FADEOUT_COSINE;
                EXPECT_EQ(oa[i]->ple_Flags & kept, ob[i]->ple_Flags & kept);
                EXPECT_STREQ(oa[i]->ple_Name, ob[i]->ple_Name);
            }
            const auto ca = ZezTrackCurvesOf(ta[t]), cb = ZezTrackCurvesOf(tb[t]);
            ASSERT_EQ(ca.size(), cb.size()) << "track " << t;
            for (size_t c = 0; c < ca.size(); ++c)
            {
                // Pan values above the centre are written over 32767 and read back times 32768
                // (the format's own scales), so they come back within two steps.
                // The writer puts the static value in front of a curve that starts after 0 and
                // closes it with the static value at the project length.
                ASSERT_EQ(ca[c].points.size() + 2, cb[c].points.size());
                EXPECT_EQ(cb[c].points.front().position, 0);
                EXPECT_EQ(cb[c].points.back().position, p->pi_Length);
                for (size_t k = 0; k < ca[c].points.size(); ++k)
                {
                    EXPECT_EQ(ca[c].points[k].position, cb[c].points[k + 1].position);
                    EXPECT_NEAR(ca[c].points[k].value, cb[c].points[k + 1].value, ca[c].id == ZEZ_CURVE_PAN ? 2.0 : 8.0);
                }
            }
        }
        EXPECT_NEAR(ZezChannelFieldsOf(back, tb[1]).volume, 16000.0f, 8.0f);
        EXPECT_NEAR(ZezChannelFieldsOf(back, tb[1]).pan, 4096.0f, 1.0f);
        // Markers: positions, names, CD kinds and the ISRC.
        std::vector<std::tuple<int64_t, std::string, DWORD>> ma, mb;
        for (ProjektInfo* q : {p, back})
            for (ListNode* n = GetHead(&q->pi_Markers[0]); n; n = GetSucc(n))
            {
                auto* m = static_cast<MarkerListEntry*>(n);
                (q == p ? ma : mb).emplace_back(m->mle_Position, m->mle_Name, m->mle_Flags & 0x1FFFE00);
            }
        EXPECT_EQ(ma, mb) << version;
        const ZezKeptState* kept = FindZezKeptChunks(back);
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->isrc.size(), 1u);
        EXPECT_STREQ(kept->isrc.begin()->second.data(), "DEABC1200001");
        DeleteProjekt(back);
    }
}

TEST_F(EdlFile, TheReaderBoundsWhatItTakesFromTheFile)
{
    const std::string head = "Corvelane EDL File Format Version 1.7 \r\nSample Rate: 48000 \r\n";
    struct Case
    {
        const char* what;
        std::string text;
        bool project;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no header", "Hello\n", false, "Unknown EDL-Format"},
        {"old version", "QOLF EDL File Format Version 0.5\nSample Rate: 48000\n", false, "Unknown EDL-Version"},
        {"rate 0", "Corvelane EDL File Format Version 1.7\nSample Rate: 0\nTrack 1: \"a\"\n", false, "sample rate"},
        {"track 0", head + "Track 0: \"a\"\n", false, "outside 1 to"},
        {"huge track count", head + "Track 5000000: \"a\"\n", false, "outside 1 to"},
        {"long line", head + "Track 1: \"a\"\n" + std::string(400, 'x') + "\nTrack 2: \"b\"\n", true, "line 4 of"},
        {"short object line and nan gain",
         head + "Track 1: \"a\" Solo: 0 Mute: 0\n 1 1 0 100 0 100 nan\n 9 1 0 100 0 100\n 1 0 0 100 0 100\n", true, ""},
    };
    for (const Case& c : cases)
    {
        ProjektInfo* p = ReadText(c.text);
        EXPECT_EQ(p != nullptr, c.project) << c.what;
        if (*c.message)
            EXPECT_NE(LastEdlMessage().find(c.message), std::string::npos) << c.what << ": " << LastEdlMessage();
        if (p)
        {
            if (std::string(c.what) == "long line")
                EXPECT_EQ(p->pi_Mode, 2); // the lines before the long one took effect; the master track
            DeleteProjekt(p);
        }
    }
}

TEST_F(EdlFile, QuotedFieldsAreFoundByTheirQuotesWhenALongCurveNameShiftsThem)
{
    std::vector<FixtureSource> sources;
    ASSERT_TRUE(WriteFixtureSources(dir_ / "", 48000, &sources));
    const std::string text = "Corvelane EDL File Format Version 1.7 \nSample Rate: 48000 \nSource Table Entries: 1 \n   1 \"" +
                             sources[0].path + "\" AUDIO\nTrack 1: \"a\" Solo: 0 Mute: 0 \n      1     1         100        "
                             "1100           0        1000     0.00  0  0          10     0 \"a curve name far longer than "
                             "its thirty-four columns\"          20     0 \"*default\" \"Shifted\"\n";
    ProjektInfo* p = ReadText(text);
    ASSERT_NE(p, nullptr);
    const auto objects = Objects(Tracks(p)[0]);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_STREQ(objects[0]->ple_Name, "Shifted");
    EXPECT_EQ(objects[0]->ple_FadeOutLen, 20);
    DeleteProjekt(p);
}

TEST(EdlText, SourceNumbersAndRightAlignedNumbers)
{
    EXPECT_EQ(ParseEdlSourceNumber("   12 \"/a/b.wav\" AUDIO"), 12);
    EXPECT_EQ(ParseEdlSourceNumber("\"/a/b.wav\""), -1);
    EXPECT_EQ(FormatDecimalRight(12345, 8), "   12345");
    EXPECT_EQ(FormatDecimalRight(123456789, 4), "6789");
}
} // namespace

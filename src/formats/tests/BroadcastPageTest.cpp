#include "FormatsTestSupport.h"

#include "formats/Broadcast.h"
#include "formats/BroadcastPage.h"
#include "formats/FormatsInstall.h"
#include "formats/MarkerRecords.h"
#include "formats/RiffMetadata.h"
#include "model/records/MarkerListEntry.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace halmora::formats::test;

namespace
{
class BroadcastPageTest : public ModelFixture
{
protected:
    // The page reads and writes its keys in a program profile of its own.
    void SetUp() override
    {
        profile_ = std::filesystem::temp_directory_path() /
                   ("broadcast_page_" + std::to_string(::getpid()) + ".ini");
        std::filesystem::remove(profile_);
        halmora::model::SetSettingsProgramProfile(profile_.c_str());
    }
    void TearDown() override
    {
        halmora::model::SetSettingsProgramProfile(nullptr);
        std::filesystem::remove(profile_);
        for (ProjektInfo* p : listed_)
            RemoveLocked(p, &g_ProjectStore->sb_Projekts.cl_Count, -2);
        ModelFixture::TearDown();
    }

    // A wave project of the program's list with one track on `file`.
    ProjektInfo* Listed(const std::string& file, DWORD flags = 0)
    {
        ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 1000, 48000);
        p->pi_Flags = flags;
        AddTrack(p, 1000, 1, file);
        AddTailLocked(&g_ProjectStore->sb_Projekts.cl_List, p, &g_ProjectStore->sb_Projekts.cl_Count, -2);
        listed_.push_back(p);
        return p;
    }
    static BYTE* Image(ProjektInfo* p)
    {
        return reinterpret_cast<BYTE*>(&static_cast<SampleInfo*>(GetHead(&p->pi_Tracks))->si_Extension->ext_Broadcast);
    }
    static std::string Text(const BYTE* image, int32_t offset, size_t length)
    {
        return std::string(reinterpret_cast<const char*>(image + offset), length);
    }
    static int64_t TimeReference(ProjektInfo* p)
    {
        int64_t v;
        std::memcpy(&v, Image(p) + kBextTimeReference, 8);
        return v;
    }

    std::filesystem::path profile_;
    std::vector<ProjektInfo*> listed_;
};
} // namespace

TEST_F(BroadcastPageTest, ListsWaveProjectsAndStoresEditsBeforeSwitching)
{
    ProjektInfo* a = Listed("/x/a.wav");
    ProjektInfo* b = Listed("/x/b.WAV");
    Listed("/x/c.aif");
    Listed("/x/d.wav", 0x8);
    NewStringFromText(&b->pi_InfoTexts[2], "Subject of b");
    std::memcpy(Image(b) + kBextDate, "2024-05-06", 10);
    std::memcpy(Image(b) + kBextTime, "07:08:09", 8);

    BroadcastPage page(b, nullptr);
    ASSERT_EQ(page.Items(), (std::vector<ProjektInfo*>{nullptr, a, b}));
    EXPECT_EQ(page.Selected(), b);
    BroadcastPageFields f = page.ShowFields();
    EXPECT_EQ(f.description, "Subject of b"); // an empty description shows the subject
    EXPECT_EQ(f.date, "2024-05-06");
    EXPECT_EQ(f.time, "07:08:09");
    EXPECT_TRUE(f.projectControls);

    f.description = "Edited b";
    f.originator = std::string(40, 'o'); // cut at 32
    f.umid = {"US", "ORG", "USR", "material"};
    f.history = std::string(300, 'h');
    f.isrc = "DEA123456789XYZ";
    ASSERT_TRUE(page.Select(1, f));
    EXPECT_EQ(page.Selected(), a);
    EXPECT_EQ(Text(Image(b), kBextDescription, 9), std::string("Edited b\0", 9));
    EXPECT_EQ(Text(Image(b), kBextOriginator, 32), std::string(32, 'o'));
    EXPECT_EQ(Text(Image(b), kBextUmid, 20), "US  ORG USR material");
    const SiExtension* eb = static_cast<SampleInfo*>(GetHead(&b->pi_Tracks))->si_Extension;
    EXPECT_EQ(std::string(eb->ext_CodingHistory), f.history);
    EXPECT_EQ(std::string(eb->ext_Isrc), "DEA123456789");
    EXPECT_EQ(b->pi_Changes, 1);

    // The defaults item edits the defaults for new wave projects.
    BroadcastPageFields fa = page.ShowFields();
    fa.description = "Edited a";
    ASSERT_TRUE(page.Select(0, fa));
    BroadcastPageFields defaults = page.ShowFields();
    EXPECT_FALSE(defaults.projectControls);
    EXPECT_EQ(defaults.timestamp, -1);
    const std::string before(reinterpret_cast<const char*>(BroadcastDefaults()), kBextImageBytes);
    defaults.description = "Default text";
    ASSERT_TRUE(page.Select(2, defaults));
    EXPECT_EQ(Text(BroadcastDefaults(), kBextDescription, 13), std::string("Default text\0", 13));
    std::memcpy(BroadcastDefaults(), before.data(), before.size());
    EXPECT_EQ(Text(Image(a), kBextDescription, 9), std::string("Edited a\0", 9));
}

TEST_F(BroadcastPageTest, UsidReferenceTakesTheOrganisationCode)
{
    halmora::model::test::SeamCapture seams;
    seams.settings = {{"Flags5", 0x100}};
    halmora::model::Settings().setUsidOrgCode("DEXYZ");
    ProjektInfo* p = Listed("/x/u.wav");
    {
        BroadcastPage page(p, nullptr);
        ASSERT_TRUE(page.UsidMode());
        BroadcastPageFields f = page.ShowFields();
        std::tm at{};
        at.tm_hour = 13;
        at.tm_min = 14;
        at.tm_sec = 15;
        page.ShowOriginatorReference(f, &at);
        EXPECT_EQ(f.usid[0], "DEXYZ");
        EXPECT_EQ(f.usid[1].substr(0, 3), "SEQ");
        EXPECT_EQ(f.usid[2], "131415");
        EXPECT_EQ(f.usid[3].size(), 9u);
        f.usid = {"GBABC", "SEQ1", "1", "22"};
        page.StoreFields(f);
        EXPECT_EQ(Text(Image(p), kBextOriginatorReference, 32), "GBABCSEQ1        1     22       ");
    }
    EXPECT_EQ(halmora::model::Settings().usidOrgCode(), "GBABC");
}

TEST_F(BroadcastPageTest, TimestampsAreSetOnTheRangeAndUndone)
{
    ProjektInfo* p = Listed("/x/t.wav");
    ProjektInfo* q = Listed("/x/s.wav");
    MarkerListEntry* existing = halmora::formats::AddTimestampRange(q, 4000);
    existing->mle_Position = 100; // a range that starts later keeps its start
    existing->mle_TakeReference = 100 + 4000;
    BroadcastPage page(p, nullptr);
    EXPECT_EQ(page.TimestampStartValue(), 0);
    ASSERT_TRUE(page.SetTimestamp(48000 * 3600));
    EXPECT_EQ(TimeReference(p), 48000 * 3600);
    const MarkerListEntry* made = halmora::formats::FirstTimestampRange(p);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->mle_Name, "Take1");
    EXPECT_EQ(made->mle_End, 1000);
    EXPECT_EQ(made->mle_TakeReference, 48000 * 3600);
    EXPECT_TRUE(page.TimestampChanged());

    ASSERT_TRUE(page.Select(2, page.ShowFields()));
    EXPECT_EQ(page.TimestampStartValue(), 4000);
    ASSERT_TRUE(page.SetTimestamp(5000));
    EXPECT_EQ(existing->mle_TakeReference, 5100);
    page.UndoTimestamps();
    EXPECT_FALSE(page.TimestampChanged());
    EXPECT_EQ(TimeReference(p), 0);
    EXPECT_EQ(TimeReference(q), 0);
    EXPECT_EQ(existing->mle_TakeReference, 4100);
}

TEST_F(BroadcastPageTest, ColumnWidthsAndLoudnessWithoutMeter)
{
    EXPECT_EQ(BroadcastPage::ColumnWidths(), (std::array<int32_t, 2>{200, 400}));
    BroadcastPage::SaveColumnWidths(120, 330);
    EXPECT_EQ(BroadcastPage::ColumnWidths(), (std::array<int32_t, 2>{120, 330}));
    ProjektInfo* p = Listed("/x/l.wav");
    BroadcastPage page(p, nullptr);
    EXPECT_EQ(page.ShowFields().loudness, (std::array<SHORT, 5>{}));
    EXPECT_EQ(page.MeasureLoudness(), -1); // metering is not there: nothing changes
    EXPECT_EQ(page.ShowFields().loudness, (std::array<SHORT, 5>{}));
}

// "Save" writes the header of the wave file with the page's bext fields: outside tools show them.
TEST_F(BroadcastPageTest, SaveWritesTheBextIntoTheFile)
{
    if (!HaveTools({"sox", "ffprobe"}))
        GTEST_SKIP() << "sox or ffprobe missing";
    SampleTempDir dir;
    const std::string path = dir / "s.wav";
    RunTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", path, "synth", "0.05", "sine", "440"});
    halmora::model::test::SeamCapture seams;
    halmora::formats::InstallFormatsIntoStore();
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 2400, 48000);
    NewSample request{};
    request.ns_Length = 2400;
    request.ns_Bits = 16;
    request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL;
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    SampleInfo* track = CreateSample(p, &request, name.data(), 0);
    ASSERT_NE(track, nullptr);
    track->si_Projekt = p;
    AddTailLocked(&p->pi_Tracks, track, &p->pi_Mode, -2);
    AddTailLocked(&g_ProjectStore->sb_Projekts.cl_List, p, &g_ProjectStore->sb_Projekts.cl_Count, -2);
    listed_.push_back(p);
    {
        BroadcastPage page(p, nullptr);
        ASSERT_EQ(page.Selected(), p);
        BroadcastPageFields f = page.ShowFields();
        f.description = "Page description";
        f.originator = "Page originator";
        page.StoreFields(f);
        EXPECT_TRUE(page.Save());
    }
    RemoveLocked(track, &p->pi_Mode, -2);
    DeleteSample(p, track, 0);
    const std::string tags =
        RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=comment,encoded_by", "-of", "default=nw=1", path});
    EXPECT_NE(tags.find("TAG:comment=Page description"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:encoded_by=Page originator"), std::string::npos) << tags;
}

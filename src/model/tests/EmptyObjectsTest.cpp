#include "model/tracks/EmptyObjects.h"
#include "StoreFixture.h"
#include "model/base/ChangeChannel.h"
#include "model/base/Prompts.h"
#include "model/records/PlayListEntry.h"
#include "model/records/RecordNames.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/tracks/ObjectRecords.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/ModelServices.h"

#include <optional>

namespace halmora::model::test
{
namespace
{
int g_emptyArrangerRefreshes = 0;
int g_emptyTrackRedraws = 0;

class EmptyObjectsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        seams::AppServices app{};
        app.defaultObjectColour = [](int32_t which) -> DWORD { return which == 1 ? 0x112233 : 0x445566; };
        app.objectDisplayBit7 = [] { return false; };
        seams::Install(app);
        seams::ObjectEditorServices editor{};
        editor.crossfadeDefaults = [] {
            seams::CrossfadeDefaults d{};
            d.fadeInMs = 10;
            d.fadeOutMs = 20;
            return d;
        };
        seams::Install(editor);
        seams::ReplaceSlot(&seams::ModelServices::setProjectLength,
                           +[](ProjektInfo* projekt, int64_t length) { projekt->pi_Length = length; });
        DeliverChanges(); // what earlier tests left
        g_emptyArrangerRefreshes = g_emptyTrackRedraws = 0;
        views_.emplace(KindBit(ChangeKind::View),
                       [](const Change& change)
                       {
                           if (change.view.parts & kViewWindow) ++g_emptyArrangerRefreshes;
                           if (change.view.parts & kViewTracks) ++g_emptyTrackRedraws;
                       });
        zez_ = MakeProjekt(PI_KIND_ZEZ);
        zez_->pi_SampleRate = 48000;
        zez_->pi_Length = 480000;
        AddTrack(zez_);
        track_ = AddTrack(zez_);
    }
    void TearDown() override
    {
        while (ListNode* node = RemHeadLocked(&track_->si_Objects, &track_->si_ObjectCount, -2))
            FreePlayListEntry(static_cast<PlayListEntry*>(node), 0);
        views_.reset();
        StoreFixture::TearDown();
    }
    std::vector<int64_t> Starts() const
    {
        std::vector<int64_t> starts;
        for (ListNode* n = track_->si_Objects.lh_Head; n->ln_Succ; n = n->ln_Succ)
            starts.push_back(static_cast<PlayListEntry*>(n)->ple_StartZeit);
        return starts;
    }

    ProjektInfo* zez_ = nullptr;
    SampleInfo* track_ = nullptr;
    std::optional<ChangeSubscription> views_;
};

TEST_F(EmptyObjectsTest, ObjectsAreSortedByStart)
{
    SampleInfo* out = reinterpret_cast<SampleInfo*>(1);
    PlayListEntry* a = AddEmptyObjectToTrack(zez_, 1000, 1, kObjectColour2Placeholder, kObjectColour1Placeholder, 0,
                                             "take", 1, &out, 1, 0, 500);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(out, track_);
    AddEmptyObjectToTrack(zez_, 0, 1, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 100);
    AddEmptyObjectToTrack(zez_, 1000, 1, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 100);
    AddEmptyObjectToTrack(zez_, 5000, 1, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 100);
    EXPECT_EQ(Starts(), (std::vector<int64_t>{0, 1000, 1000, 5000}));
    EXPECT_EQ(track_->si_ObjectCount, 4);

    EXPECT_STREQ(GetPlayListEntryName(a, 0), "take");
    EXPECT_EQ(a->ple_EndZeit, 1500);
    EXPECT_EQ(a->ple_SourceEnd, 500);
    EXPECT_EQ(a->ple_GroupNumber, 1) << "the smallest number no open project uses";
    EXPECT_EQ(a->ple_Colour, 0x112233u); // placeholders take the defaults
    EXPECT_EQ(a->ple_BackColour, 0x445566u);
    EXPECT_FLOAT_EQ(a->ple_SourceTempo, 120.0f);
    EXPECT_EQ(a->ple_DisplayWord & 0x100030u, 0x100020u);
    DeliverChanges();
    EXPECT_EQ(g_emptyTrackRedraws, 1); // inside the project, with extend
    EXPECT_EQ(zez_->pi_Changes, 4);
}

TEST_F(EmptyObjectsTest, ProjectGrowsByAQuarterBeyondTheNewEnd)
{
    AddEmptyObjectToTrack(zez_, 470000, 0, 0, 0, 0, nullptr, 1, nullptr, 1, 0, 30000);
    EXPECT_EQ(zez_->pi_Length, 500000 * 5 / 4);
    DeliverChanges();
    EXPECT_EQ(g_emptyArrangerRefreshes, 1);
    ListNode* node = RemHeadLocked(&static_cast<SampleInfo*>(zez_->pi_Tracks.lh_Head)->si_Objects,
                                   &static_cast<SampleInfo*>(zez_->pi_Tracks.lh_Head)->si_ObjectCount, -2);
    FreePlayListEntry(static_cast<PlayListEntry*>(node), 0);
}

TEST_F(EmptyObjectsTest, AutomaticFadesNeverOverlap)
{
    zez_->pi_AutoCrossfade = 1;
    PlayListEntry* wide = AddEmptyObjectToTrack(zez_, 0, 1, 1, 1, 0, nullptr, 0, nullptr, 0, 0, 48000);
    EXPECT_EQ(wide->ple_FadeInLen, 480);
    EXPECT_EQ(wide->ple_FadeOutLen, 960);
    EXPECT_EQ(wide->ple_Colour, 1u); // an explicit colour stays
    PlayListEntry* same = AddEmptyObjectToTrack(zez_, 0, 1, 1, 1, 0, nullptr, 0, nullptr, kEmptyObjectFadeOutEqualsIn,
                                                0, 48000);
    EXPECT_EQ(same->ple_FadeOutLen, 480);
    PlayListEntry* narrow = AddEmptyObjectToTrack(zez_, 0, 1, 1, 1, 0, nullptr, 0, nullptr, 0, 0, 1000);
    EXPECT_EQ(narrow->ple_FadeInLen, 500);
    EXPECT_EQ(narrow->ple_FadeOutLen, 500);
}

TEST_F(EmptyObjectsTest, OnlyVirtualProjectsAndExistingTracks)
{
    ScriptedPromptBackend script{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previous = InstallPromptBackend(&script);
    SetPromptMainThread();
    script.Expect(PromptKind::MessageBox, "", PromptAnswer{});
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* out = track_;
    EXPECT_EQ(AddEmptyObjectToTrack(wave, 0, 0, 0, 0, 0, nullptr, 0, &out, 1, 1, 100), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(AddEmptyObjectToTrack(wave, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 100), nullptr); // no message
    EXPECT_EQ(AddEmptyObjectToTrack(zez_, 0, 2, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 100), nullptr);
    EXPECT_EQ(AddEmptyObjectToTrack(zez_, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, -5), nullptr);
    EXPECT_EQ(script.Remaining(), 0u);
    InstallPromptBackend(previous == InteractivePromptBackend() ? nullptr : previous);
}
} // namespace
} // namespace halmora::model::test

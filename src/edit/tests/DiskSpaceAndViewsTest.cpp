// The size estimates and the space check, the positions carried through whole-project edits,
// and the recognition of clipboard projects.
#include "WaveEditTestSupport.h"

#include "model/projects/ViewRanges.h"
#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "projectio/ProjectLookup.h"
#include "osal/PathUtils.h"

#include <cstring>

using namespace halmora::edit;
using namespace halmora::model;

namespace edittest
{
namespace
{
class DiskSpaceAndViewsTest : public WaveEditFixture
{
};

int64_t g_spaceFree = 0;
bool SpaceFree(const char*, int64_t* bytes)
{
    *bytes = g_spaceFree;
    return true;
}

TEST_F(DiskSpaceAndViewsTest, ProjectSizesAndTheSpaceCheck)
{
    ProjektInfo ram{};
    ram.pi_Kind = PI_KIND_WAVE;
    ram.pi_Mode = 2;
    ram.pi_Length = 1000000;
    ram.pi_SampleFlags = 0x1;
    InitList(&ram.pi_Tracks, nullptr);
    EXPECT_EQ(halmora::model::GetProjectSizeOnDisk(&ram), 4009984);
    ram.pi_SampleFlags = 0x2;
    EXPECT_EQ(halmora::model::GetProjectSizeOnDisk(&ram), 4000000 + 31250 + 9984);
    ProjektInfo zez{};
    zez.pi_Kind = PI_KIND_ZEZ;
    InitList(&zez.pi_Tracks, nullptr);
    EXPECT_EQ(halmora::model::GetProjectSizeOnDisk(&zez), 51200);

    NewProjekt request{};
    request.np_Length = 1000;
    request.np_Bits = 16;
    request.np_Tracks = 2;
    request.np_SampleFlags = 0x1;
    char folder[] = "/anywhere/";
    request.np_ProjektDir = folder;
    const int64_t e = halmora::model::EstimateNewFileBytes(nullptr, &request);
    EXPECT_EQ(e, 4000 + 9976);
    SetFreeBytesProbeForTesting(&SpaceFree);
    g_spaceFree = 2 * e + 1024;
    EXPECT_EQ(halmora::model::CheckDiskSpaceForLength(nullptr, &request, 2, 0), 1);
    g_spaceFree -= 1;
    EXPECT_EQ(halmora::model::CheckDiskSpaceForLength(nullptr, &request, 2, 0), 2);
    PromptAnswer ignore;
    ignore.result = 5;
    script_.Expect(PromptKind::ThreeButton, "The free disk space on drive '/anywhere/'", ignore);
    EXPECT_EQ(halmora::model::CheckDiskSpaceForLength(nullptr, &request, 2, 1), 1);
    request.np_Bits = 0;
    EXPECT_EQ(halmora::model::CheckDiskSpaceForLength(nullptr, &request, 1, 0), 0);
    // A real folder is measured by its file system.
    SetFreeBytesProbeForTesting(nullptr);
    EXPECT_GT(FileSystemFreeBytes(dir_.path().c_str()), 0);
    EXPECT_GT(FileSystemFreeBytes((dir_.path() + "/new.wav").c_str()), 0); // a file still to be written
    EXPECT_EQ(FileSystemFreeBytes((dir_.path() + "/missing/new.wav").c_str()), -1);
}

MarkerListEntry* AddMarker(ProjektInfo* p, int32_t list, int64_t position, int64_t end)
{
    MarkerListEntry* m = CreateMarkerListEntry();
    m->mle_Position = position;
    m->mle_End = end;
    AddTailLocked(&p->pi_Markers[list], m, &p->pi_MarkerCount[list], 0);
    return m;
}

TEST_F(DiskSpaceAndViewsTest, ViewsRangesAndMarkersFollowAnEdit)
{
    ProjektInfo* p = MakeWave({"Views", 16, 1, false, false}, 100);
    ASSERT_NE(p, nullptr);
    SampleInfo* t = Tracks(p)[0];
    p->pi_Displays = 2;
    t->si_Panes[0].firstSample = 0;
    t->si_Panes[0].lastSample = 100;
    t->si_Panes[1].firstSample = 60;
    t->si_Panes[1].lastSample = 100;
    MarkerListEntry* at15 = AddMarker(p, 0, 15, 15);
    MarkerListEntry* at20 = AddMarker(p, 0, 20, 20);
    MarkerListEntry* at9 = AddMarker(p, 0, 9, 9);
    MarkerListEntry* inside = AddMarker(p, 1, 12, 18);
    MarkerListEntry* across = AddMarker(p, 1, 5, 40);
    (void)at15;
    p->pi_Length = 90;
    UpdateViewRangesAfterEdit(p, -100, 10, 20, kEditTypeDelete, 1.0, 0, 1);
    EXPECT_EQ(t->si_Panes[0].firstSample, 0);
    EXPECT_EQ(t->si_Panes[0].lastSample, 90);
    EXPECT_EQ(t->si_Panes[1].firstSample, 50);
    EXPECT_EQ(t->si_Panes[1].lastSample, 90);
    EXPECT_EQ(p->pi_MarkerCount[0], 2);
    EXPECT_EQ(at20->mle_Position, 10);
    EXPECT_EQ(at9->mle_Position, 9);
    EXPECT_EQ(inside->mle_Position, 0);
    EXPECT_EQ(inside->mle_End, 90);
    EXPECT_EQ(across->mle_Position, 5);
    EXPECT_EQ(across->mle_End, 30);

    // A gap widens a view that shows the whole project.
    p->pi_Length = 120;
    UpdateViewRangesAfterEdit(p, 90, 30, 60, kEditTypeInsert, 1.0, 0, 1);
    EXPECT_EQ(t->si_Panes[0].lastSample, 120);
    EXPECT_EQ(t->si_Panes[1].lastSample, 90);
    EXPECT_EQ(across->mle_End, 60);

    t->si_Panes[0].firstSample = 3;
    t->si_Panes[0].lastSample = 9;
    p->pi_Length = 60;
    UpdateViewRangesAfterEdit(p, 120, 0, 0, kEditTypeHalve, 1.0, 0, 0);
    EXPECT_EQ(t->si_Panes[0].firstSample, 1);
    EXPECT_EQ(t->si_Panes[0].lastSample, 4);

    // Extracting [10, 50]: ranges inside move, ranges reaching in are cut at the kept edges.
    inside->mle_Position = 20;
    inside->mle_End = 30;
    across->mle_Position = 0;
    across->mle_End = 30;
    MarkerListEntry* tail = AddMarker(p, 1, 40, 55);
    p->pi_Length = 40;
    UpdateViewRangesAfterEdit(p, 60, 10, 50, kEditTypeExtract, 1.0, 0, 0);
    EXPECT_EQ(inside->mle_Position, 10);
    EXPECT_EQ(inside->mle_End, 20);
    EXPECT_EQ(across->mle_Position, 0);
    EXPECT_EQ(across->mle_End, 20);
    EXPECT_EQ(tail->mle_Position, 30);
    EXPECT_EQ(tail->mle_End, 40);
}

TEST_F(DiskSpaceAndViewsTest, ClipProjectsAreRecognisedByTheirExactNames)
{
    struct Case
    {
        LONG kind;
        const char* name;
        bool clip;
    } const cases[] = {
        {PI_KIND_WAVE, "Clip.rap", true},         {PI_KIND_WAVE, "Clip", true},
        {PI_KIND_WAVE, "Clipper.rap", false},     {PI_KIND_WAVE, "Clip2.HDP", false},
        {PI_KIND_ZEZ, "VirtClipDD.ZEZ", true},    {PI_KIND_ZEZ, "VirtClip", true},
        {PI_KIND_ZEZ, "VirtClipTracks.zez", true}, {PI_KIND_ZEZ, "Clip.ZEZ", false},
        {PI_KIND_WAVE, "VirtClip.rap", false},
    };
    for (const Case& c : cases)
    {
        ProjektInfo p{};
        p.pi_Kind = c.kind;
        std::snprintf(p.pi_Name, sizeof p.pi_Name, "%s", c.name);
        EXPECT_EQ(IsClipProjekt(&p), c.clip) << c.name;
    }
    EXPECT_STREQ(VirtualClipName(0x100), "VirtClip");
    EXPECT_STREQ(VirtualClipName(16), "VirtClipPlay");
}
} // namespace
} // namespace edittest

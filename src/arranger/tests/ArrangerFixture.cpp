#include "arranger/tests/ArrangerFixture.h"
#include "arranger/tests/ArrangerStore.h"

#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/tracks/ObjectRecords.h"
#include "model/seams/ArrangerServices.h"
#include "projectio/ZezProjektRecords.h"
#include "model/projects/MarkerOrder.h"

#include <gtest/gtest.h>

namespace
{
using arrtest::MakeProjectStore;

class ArrangerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { MakeProjectStore(); }
};
[[maybe_unused]] ::testing::Environment* const g_arrangerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ArrangerEnvironment);
} // namespace

namespace arrtest
{
void SetGeometry(PlayListEntry* o, const ObjectSpec& s)
{
    o->ple_StartZeit = s.start;
    o->ple_EndZeit = s.start + s.length;
    o->ple_SavedEnd = o->ple_EndZeit;
    o->ple_SourceStart = s.sourceStart;
    o->ple_SourceEnd = s.sourceStart + s.length;
    o->ple_StretchFactor = s.factor;
    o->ple_StretchedSourceStart = RoundPosition(static_cast<double>(o->ple_SourceStart) * s.factor);
    o->ple_StretchedSourceEnd = RoundPosition(static_cast<double>(o->ple_SourceEnd) * s.factor);
    o->ple_FadeInLen = s.fadeIn;
    o->ple_FadeOutLen = s.fadeOut;
    o->ple_SavedFadeInLen = s.fadeIn;
    o->ple_SavedFadeOutLen = s.fadeOut;
    o->ple_FadeInAnchorRatio = 0.5;
    o->ple_FadeOutAnchorRatio = 0.5;
    o->ple_Flags = s.flags;
    halmora::model::SetObjectVolumeWord(*o, 65535);
    o->ple_OriginalTime = -1;
    UpdateFadeInAnchor(o);
    UpdateFadeOutAnchor(o);
}

TestProject::TestProject(int32_t tracks, int32_t rate)
{
    m_projekt = NewZezProjektWithTracks(1000000, rate, tracks, 0, nullptr);
    if (!m_projekt)
        return;
    for (ListNode* n = GetHead(&m_projekt->pi_Tracks); n; n = GetSucc(n))
        m_tracks.push_back(static_cast<SampleInfo*>(n));
}

TestProject::~TestProject()
{
    if (m_projekt)
        DeleteProjekt(m_projekt);
}

PlayListEntry* TestProject::Add(int32_t track, const ObjectSpec& spec, int64_t sourceLength)
{
    PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    if (!o)
        return nullptr;
    SetGeometry(o, spec);
    if (sourceLength > 0)
    {
        m_sources.push_back(std::make_unique<ProjektInfo>());
        m_sources.back()->pi_Length = sourceLength;
        m_sources.back()->pi_SampleRate = m_projekt->pi_SampleRate;
        o->ple_SourceProjekt = m_sources.back().get();
    }
    InsertObjectSorted(o, Track(track));
    return o;
}

MarkerListEntry* TestProject::AddMarker(int64_t position, const char* name, DWORD flags)
{
    MarkerListEntry* m = CreateMarkerListEntry();
    if (!m)
        return nullptr;
    m->mle_Position = position;
    m->mle_End = position;
    m->mle_Flags = flags;
    SetMarkerName(m, name);
    InsertMarkerSorted(m_projekt, m, 0);
    return m;
}

std::vector<PlayListEntry*> TestProject::Objects(int32_t track) const
{
    std::vector<PlayListEntry*> objects;
    for (ListNode* n = GetHead(&Track(track)->si_Objects); n; n = GetSucc(n))
        objects.push_back(static_cast<PlayListEntry*>(n));
    return objects;
}
} // namespace arrtest

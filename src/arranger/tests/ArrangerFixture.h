// A multitrack project made by the data model, with objects placed by the tests, and the
// records the geometry tests need (a source project of a given length).
#pragma once

#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace arrtest
{
// Object fields a test gives; the others follow from them (factor 1 unless given).
struct ObjectSpec
{
    int64_t start = 0;
    int64_t length = 1000;
    int64_t sourceStart = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    float factor = 1.0f;
    DWORD flags = 0;
};

class TestProject
{
public:
    explicit TestProject(int32_t tracks, int32_t rate = 44100);
    ~TestProject();
    TestProject(const TestProject&) = delete;
    TestProject& operator=(const TestProject&) = delete;

    ProjektInfo* Get() const { return m_projekt; }
    SampleInfo* Track(int32_t index) const { return m_tracks.at(static_cast<size_t>(index)); }
    // Adds an object in start order; its source project holds sourceLength samples (none: 0).
    PlayListEntry* Add(int32_t track, const ObjectSpec& spec, int64_t sourceLength = 100000000);
    MarkerListEntry* AddMarker(int64_t position, const char* name = "", DWORD flags = 0);
    std::vector<PlayListEntry*> Objects(int32_t track) const;

private:
    ProjektInfo* m_projekt = nullptr;
    std::vector<SampleInfo*> m_tracks;
    std::vector<std::unique_ptr<ProjektInfo>> m_sources;
};

// Fills the geometric fields of a free-standing object (factor, anchors at ratio 0.5).
void SetGeometry(PlayListEntry* o, const ObjectSpec& spec);
} // namespace arrtest

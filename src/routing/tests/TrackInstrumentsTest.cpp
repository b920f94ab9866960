// Instruments from the tracks' side: the feeding instrument and its channel text, the MIDI track
// of an instrument, exclusive MIDI input and monitoring handed to the instrument's MIDI track.
#include "routing/TrackInstruments.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace halmora;
using namespace halmora::routing;

class TrackInstruments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        for (SampleInfo& t : tracks_)
        {
            t.si_Projekt = &projekt_;
            InitList(&t.si_ExtraChannels, nullptr);
            AddTailLocked(&projekt_.pi_Tracks, &t, nullptr, -2);
        }
    }
    void TearDown() override
    {
        for (SampleInfo& t : tracks_)
            FreeTrackRouteTable(&t.si_RouteTable);
    }
    // An entry of the track's instrument input table.
    void Feed(SampleInfo& track, int32_t instrument, int32_t firstChannel, uint32_t flags)
    {
        int32_t count = track.si_RouteTable ? track.si_RouteTable->rt_Count : 0;
        int32_t slot = 0;
        while (track.si_RouteTable && slot < count && track.si_RouteTable->Entries()[slot].tr_Target != -1 &&
               track.si_RouteTable->Entries()[slot].tr_Target != 0)
            ++slot;
        if (slot >= count)
            ASSERT_TRUE(ResizeTrackRouteTable(&track.si_RouteTable, count + 4));
        TrackRoute& r = track.si_RouteTable->Entries()[slot];
        r.tr_Target = instrument | firstChannel << 16;
        r.tr_Flags = flags;
    }
    std::string Text(const SampleInfo& track, int32_t* result = nullptr, bool several = false)
    {
        char text[64] = "";
        const int32_t r = GetTrackInstrumentInput(&track, text, sizeof text, several);
        if (result)
            *result = r;
        return text;
    }
    ProjektInfo projekt_{};
    SampleInfo tracks_[4]{};
};

TEST_F(TrackInstruments, TheFeedingInstrumentAndItsChannels)
{
    int32_t result = 0;
    EXPECT_EQ(GetTrackInstrumentInput(&tracks_[0], nullptr, 0, true), 0);
    Feed(tracks_[0], 2, 0, 0);
    EXPECT_EQ(Text(tracks_[0], &result), " (1-2)");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(GetTrackInstrumentInput(&tracks_[0], nullptr, 0, true), 2) << "one entry";
    Feed(tracks_[0], 5, 0, 0);
    EXPECT_EQ(Text(tracks_[0], &result), " (1-2)+");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(GetTrackInstrumentInput(&tracks_[0], nullptr, 0, true), kSeveralInstruments);
    Feed(tracks_[1], 3, 2, ROUTE_INSTR_RIGHT);
    EXPECT_EQ(Text(tracks_[1]), " (4)") << "the right channel of the pair at zero-based channel 2";
    Feed(tracks_[1], 3, 4, ROUTE_INSTR_LEFT);
    EXPECT_EQ(Text(tracks_[1]), " (4-5)+");

    tracks_[2].si_InstrumentIndex = 2;
    EXPECT_TRUE(IsTrackFedByInstrumentOf(&tracks_[0], &tracks_[2]));
    EXPECT_FALSE(IsTrackFedByInstrumentOf(&tracks_[1], &tracks_[2]));
    EXPECT_FALSE(IsTrackFedByInstrumentOf(&tracks_[0], nullptr)) << "the track plays no instrument itself";
}

TEST_F(TrackInstruments, MidiInputAndMonitoringGoToTheInstrumentsMidiTrack)
{
    // Tracks 2 and 3 play instrument 3 (3 is a MIDI track); track 0 is fed by it.
    tracks_[2].si_InstrumentIndex = 3;
    tracks_[3].si_InstrumentIndex = 3;
    tracks_[3].si_MidiInputFlags = 1;
    tracks_[1].si_MidiInputFlags = 1;
    EXPECT_EQ(FindTrackOfInstrument(&projekt_, 3, 0), &tracks_[2]);
    EXPECT_EQ(FindTrackOfInstrument(&projekt_, 3, kInstrumentTrackInput), &tracks_[3]);
    SetTrackMidiInput(&projekt_, &tracks_[2], kMidiInputExclusive, true);
    EXPECT_EQ(tracks_[2].si_MidiInputFlags, 1u);
    EXPECT_EQ(tracks_[1].si_MidiInputFlags | tracks_[3].si_MidiInputFlags, 0u) << "exclusive: the others lose it";
    SetTrackMidiInput(&projekt_, &tracks_[2], kMidiInputOff, true);
    EXPECT_EQ(tracks_[2].si_MidiInputFlags, 0u);

    // Without a MIDI track of the instrument the audio track monitors itself; a folder stays off.
    Feed(tracks_[0], 7, 0, 0);
    SetTrackMonitoring(&projekt_, &tracks_[0], true, true);
    EXPECT_TRUE(tracks_[0].si_TrackFlags & SIT_MONITOR);
    SetTrackMonitoring(&projekt_, &tracks_[0], false, true);
    EXPECT_FALSE(tracks_[0].si_TrackFlags & SIT_MONITOR);
    tracks_[1].si_FolderSpan = 2; // a folder track
    SetTrackMonitoring(&projekt_, &tracks_[1], true, true);
    EXPECT_FALSE(tracks_[1].si_TrackFlags & SIT_MONITOR);
}
} // namespace

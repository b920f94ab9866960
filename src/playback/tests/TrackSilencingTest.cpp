#include "playback/TrackSilencing.h"

#include <gtest/gtest.h>

using namespace halmora;

TEST(TrackSilencing, MuteSoloAndModes)
{
    struct Case
    {
        uint32_t userFlags;
        uint32_t engineState;
        int32_t soloOutput;
        int32_t mode;
        int32_t silenced;
    };
    const Case cases[] = {
        {0, 0, -1, -1, 0},
        {TrackMute, 0, -1, -1, 1},
        {TrackMute | TrackSolo, 0, -1, -1, 0},                   // soloed and muted: audible
        {TrackMute | TrackSolo | TrackForcedMute, 0, -1, -1, 1}, // unless forced
        {TrackMute, 0, -1, -2, 0},                               // mode -2 ignores the mute
        {TrackMute, TrackStateNeverSilenced, -1, -1, 0},
        {0, TrackStateListen, -1, -1, 1},
        {0, TrackStateListen, -1, 1, 0},
        {0, TrackStateBounceExcluded, -1, 1, 1},
        {TrackSolo, 0, 3, 0, 0},                 // solo output: soloed without mute is audible
        {TrackSolo | TrackMute, 0, 3, 0, 1},     // and muted is silent whatever the solo bit
        {TrackNoOwnAudio, TrackStateNeverSilenced, -1, -1, 1},
    };
    for (const Case& c : cases)
    {
        SilencingState s;
        s.soloOutput = c.soloOutput;
        TrackSilenceView t;
        t.userFlags = c.userFlags;
        t.engineState = c.engineState;
        EXPECT_EQ(IsTrackSilenced(s, t, c.mode), c.silenced)
            << std::hex << c.userFlags << " " << c.engineState << " mode " << std::dec << c.mode;
    }
    // Mode -3 reads an object's flag word.
    TrackSilenceView object;
    object.userFlags = TrackMute;
    EXPECT_EQ(IsTrackSilenced(SilencingState{}, object, -3), 1);
    object.userFlags = TrackMute | TrackSolo;
    EXPECT_EQ(IsTrackSilenced(SilencingState{}, object, -3), 0);
}

TEST(TrackSilencing, FoldersScrubbingAndLinkedPairs)
{
    SilencingState s;
    TrackSilenceView folder;
    folder.folderSize = 3;
    EXPECT_EQ(IsTrackSilenced(s, folder, -1), 1);
    EXPECT_EQ(TrackSkipsObjects(s, folder), 1);
    folder.state2 = TrackState2Bit18; // a bus heading a folder has audio
    EXPECT_EQ(TrackHasNoOwnAudio(folder), 0);

    s.scrubbedTrack = 4;
    TrackSilenceView t;
    t.number = 4;
    EXPECT_EQ(IsTrackSilenced(s, t, 0), 0);
    t.number = 5;
    EXPECT_EQ(IsTrackSilenced(s, t, 0), 1);
    t.state2 = 0x2; // bus
    EXPECT_EQ(IsTrackSilenced(s, t, 0), 0);

    TrackSilenceView left, right;
    left.channels = right.channels = 1;
    EXPECT_EQ(TrackHasPlayableContent(SilencingState{}, left), 0); // no partner
    left.linked = &right;
    right.objectCount = 2;
    EXPECT_EQ(TrackHasPlayableContent(SilencingState{}, left), 1);
    right.userFlags = TrackMute;
    EXPECT_EQ(TrackHasPlayableContent(SilencingState{}, left), 0);
}

TEST(TrackSilencing, PunchWindowSilencesBetweenInAndOut)
{
    SilencingState s;
    s.recordOptions = 0x4;
    TrackSilenceView t;
    t.userFlags = TrackRecordArmed;
    t.objectCount = 1;
    const PunchWindow punch{1000, 1500};
    int32_t frames = 512, resume = 0;
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 0, &frames, &resume), 1); // before the punch-in
    EXPECT_EQ(frames, 512);
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 900, &frames, &resume), 1);
    EXPECT_EQ(frames, 100); // shortened to end at the punch-in
    frames = 256;
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 1100, &frames, &resume), 0); // inside the window
    frames = 512;
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 1200, &frames, &resume), 1);
    EXPECT_EQ(resume, 300); // resumes at the punch-out within the block
    // Armed tracks play their objects with option bit 3; a track without objects plays nothing.
    s.recordOptions = 0x8;
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 1100, &frames, &resume), 1);
    t.userFlags = 0;
    t.objectCount = 0;
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 0, &frames, &resume), 0);
    // Bit 9: armed tracks silent while a multitrack recording runs.
    s.recordOptions = 0x200;
    t.userFlags = TrackRecordArmed;
    t.objectCount = 1;
    s.multitrackRecording = true;
    EXPECT_EQ(LimitToPunchWindow(s, t, punch, 0, &frames, &resume), 0);
}

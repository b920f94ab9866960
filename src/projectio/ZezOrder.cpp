#include "projectio/ZezOrder.h"

#include "projectio/ZezFormat.h"

#include <algorithm>
#include <iterator>

int ZezStepOf(FOURCC id)
{
    struct Place
    {
        FOURCC id;
        int step;
    };
    static constexpr Place kPlaces[] = {
        {MakeZezId("SZEZ"), ZEZ_STEP_HEADER},   {MakeZezId("yqvi"), ZEZ_STEP_WARNING},
        {MakeZezId("phys"), ZEZ_STEP_FILES},    {MakeZezId("spnl"), ZEZ_STEP_SPECTRUM},
        {MakeZezId("nsnl"), ZEZ_STEP_NOISE},    {MakeZezId("mdrl"), ZEZ_STEP_DRUMMAPS},
        {MakeZezId("mgtl"), ZEZ_STEP_GROOVES},  {MakeZezId("scvh"), ZEZ_STEP_SCORE},
        {MakeZezId("mqui"), ZEZ_STEP_QUANTISE}, {MakeZezId("mpli"), ZEZ_STEP_MIDI},
        {MakeZezId("ara "), ZEZ_STEP_ARA},      {MakeZezId("trks"), ZEZ_STEP_TRACKS},
        {MakeZezId("rngs"), ZEZ_STEP_RANGES},   {MakeZezId("crss"), ZEZ_STEP_MARKERS},
        {MakeZezId("crsd"), ZEZ_STEP_MARKERS},  {MakeZezId("stvl"), ZEZ_STEP_VIEWS},
        {MakeZezId("PROI"), ZEZ_STEP_SETTINGS}, {MakeZezId("pcdt"), ZEZ_STEP_DISC},
        {MakeZezId("teq1"), ZEZ_STEP_MASTER_EQ}, {MakeZezId("teq2"), ZEZ_STEP_MASTER_EQ},
        {MakeZezId("teq3"), ZEZ_STEP_MASTER_EQ}, {MakeZezId("teq4"), ZEZ_STEP_MASTER_EQ},
        {MakeZezId("tpq1"), ZEZ_STEP_MASTER_PEQ}, {MakeZezId("tpq2"), ZEZ_STEP_MASTER_PEQ},
        {MakeZezId("tpq3"), ZEZ_STEP_MASTER_PEQ}, {MakeZezId("tpq4"), ZEZ_STEP_MASTER_PEQ},
        {MakeZezId("comp"), ZEZ_STEP_MASTER_DYNAMICS},
        {MakeZezId("vsta"), ZEZ_STEP_MASTER_PLUGINS}, {MakeZezId("vsdw"), ZEZ_STEP_MASTER_PLUGINS},
        {MakeZezId("nmdx"), ZEZ_STEP_MASTER_PLUGINS}, {MakeZezId("2mdx"), ZEZ_STEP_MASTER_PLUGINS},
        {MakeZezId("surr"), ZEZ_STEP_SURROUND}, {MakeZezId("nsml"), ZEZ_STEP_NAMES},
        {MakeZezId("mix1"), ZEZ_STEP_MIXER_GROUPS}, {MakeZezId("mix2"), ZEZ_STEP_MIXER_SNAPSHOTS},
        {MakeZezId("mix0"), ZEZ_STEP_MIXER_SNAPSHOTS}, {MakeZezId("vsti"), ZEZ_STEP_INSTRUMENTS},
        {MakeZezId("vstj"), ZEZ_STEP_INSTRUMENTS}, {MakeZezId("INFO"), ZEZ_STEP_INFO},
        {MakeZezId("broa"), ZEZ_STEP_BROADCAST_WAVE}, {MakeZezId("4pcm"), ZEZ_STEP_POINT_EDIT},
        {MakeZezId("clst"), ZEZ_STEP_CLIPSTORE}, {MakeZezId("clps"), ZEZ_STEP_CLIPSTORE},
        {MakeZezId("take"), ZEZ_STEP_TAKES},    {MakeZezId("digs"), ZEZ_STEP_LINK},
    };
    for (const Place& place : kPlaces)
        if (place.id == id)
            return place.step;
    return ZEZ_STEP_NONE;
}

bool IsZezMixerChunk(FOURCC id)
{
    for (const char* eq : {"teq1", "teq2", "teq3", "teq4", "tpq1", "tpq2", "tpq3", "tpq4"})
        if (id == (static_cast<FOURCC>(static_cast<uint8_t>(eq[0])) | static_cast<FOURCC>(static_cast<uint8_t>(eq[1])) << 8 |
                   static_cast<FOURCC>(static_cast<uint8_t>(eq[2])) << 16 | static_cast<FOURCC>(static_cast<uint8_t>(eq[3])) << 24))
            return true;
    return id == MakeZezId("surr") || id == MakeZezId("nsml") || id == MakeZezId("mix1") || id == MakeZezId("mix2") ||
           id == MakeZezId("mix0") || id == MakeZezId("comp");
}

FOURCC ZezMixerChunkOfStep(int step)
{
    switch (step)
    {
    case ZEZ_STEP_MASTER_EQ:
        return MakeZezId("teq1");
    case ZEZ_STEP_MASTER_PEQ:
        return MakeZezId("tpq1");
    case ZEZ_STEP_MASTER_DYNAMICS:
        return MakeZezId("comp");
    case ZEZ_STEP_SURROUND:
        return MakeZezId("surr");
    case ZEZ_STEP_NAMES:
        return MakeZezId("nsml");
    case ZEZ_STEP_MIXER_GROUPS:
        return MakeZezId("mix1");
    case ZEZ_STEP_MIXER_SNAPSHOTS:
        return MakeZezId("mix0");
    default:
        return 0;
    }
}

bool IsZezTrackSectionChunk(FOURCC id)
{
    static constexpr FOURCC kIds[] = {MakeZezId("teq1"), MakeZezId("teq2"), MakeZezId("teq3"), MakeZezId("teq4"),
                                      MakeZezId("tpq1"), MakeZezId("tpq3"), MakeZezId("tpq5"), MakeZezId("tpq7"),
                                      MakeZezId("tsq1"), MakeZezId("tsq2"), MakeZezId("tsq3"), MakeZezId("tsq4"),
                                      MakeZezId("tSq1"), MakeZezId("tSq2"), MakeZezId("tSq3"), MakeZezId("tSq4"),
                                      MakeZezId("tcmp")};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

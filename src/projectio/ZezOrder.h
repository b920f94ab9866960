// The writer's order of the top-level chunks of a project file, and the place of each
// identifier in it. Chunks kept on load are written back at the place of their identifier;
// an identifier without a place stays behind the chunk that preceded it in the file.
#pragma once

#include "platform/base/WinTypes.h"

enum ZezWriterStep : int
{
    ZEZ_STEP_NONE = 0,
    ZEZ_STEP_HEADER = 1,
    ZEZ_STEP_WARNING = 2,
    ZEZ_STEP_FILES = 3,        // LIST "phys"
    ZEZ_STEP_SPECTRUM = 4,
    ZEZ_STEP_NOISE = 5,
    ZEZ_STEP_DRUMMAPS = 6,
    ZEZ_STEP_GROOVES = 7,
    ZEZ_STEP_SCORE = 8,
    ZEZ_STEP_QUANTISE = 9,
    ZEZ_STEP_MIDI = 10,
    ZEZ_STEP_ARA = 11,
    ZEZ_STEP_TRACKS = 12,
    ZEZ_STEP_RANGES = 13,
    ZEZ_STEP_MARKERS = 14,
    ZEZ_STEP_VIEWS = 15,
    ZEZ_STEP_SETTINGS = 16,
    ZEZ_STEP_DISC = 17,
    ZEZ_STEP_MASTER_EQ = 18,
    ZEZ_STEP_MASTER_PEQ = 19,
    ZEZ_STEP_MASTER_DYNAMICS = 20,
    ZEZ_STEP_MASTER_PLUGINS = 21,
    ZEZ_STEP_SURROUND = 22,
    ZEZ_STEP_NAMES = 23,
    ZEZ_STEP_MIXER_GROUPS = 24,
    ZEZ_STEP_MIXER_SNAPSHOTS = 25,
    ZEZ_STEP_INSTRUMENTS = 26,
    ZEZ_STEP_INFO = 27,
    ZEZ_STEP_BROADCAST_WAVE = 28,
    ZEZ_STEP_POINT_EDIT = 29,
    ZEZ_STEP_CLIPSTORE = 30,
    ZEZ_STEP_TAKES = 31,
    ZEZ_STEP_LINK = 32,
    ZEZ_STEP_LAST = 32,
};

// The step of a top-level identifier (a LIST by its form type), or ZEZ_STEP_NONE.
int ZezStepOf(FOURCC id);

// The top-level chunks the mixer reads and writes ("teq1"-"teq4", "tpq1"-"tpq4", "comp", "surr",
// "nsml", "mix1", "mix2", "mix0").
bool IsZezMixerChunk(FOURCC id);
// The id the mixer's writer is asked for at a step ("mix0" for the snapshot slots); 0 none.
FOURCC ZezMixerChunkOfStep(int step);
// The section chunks of a track's list the mixer reads and writes: "teq1"-"teq4", "tpq1",
// "tpq3", "tpq5", "tpq7", "tsq1"-"tsq4", "tSq1"-"tSq4", "tcmp".
bool IsZezTrackSectionChunk(FOURCC id);

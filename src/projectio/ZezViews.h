// Stored view snapshots of a project: two sets of five slots by three panes, of which slots
// 0 to 3 travel in the project file (list "stvl", one "stve" and one "stvz" per pane and slot).
// The data model has no place for them yet; they are held with the project's file state.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "projectio/ZezFormat.h"

#include <cstdint>

struct ZezViewSnapshot
{
    LONG firstTrack = 0;
    LONG lastTrack = 0;
    int64_t firstSample = 0;
    int64_t lastSample = 0;
    LONG used = 0;
    double viewStart = 0.0;   // vertical, in tracks
    double viewExtent = 0.0;
    LONG paneValue1 = 0;
    LONG paneValue2 = 0;
};

constexpr int ZEZ_VIEW_SETS = 2;
constexpr int ZEZ_VIEW_PANES = 3;
constexpr int ZEZ_VIEW_SLOTS = 5;
constexpr int ZEZ_VIEW_STORED_SLOTS = 4;

struct ZezViewSnapshots
{
    ZezViewSnapshot entry[ZEZ_VIEW_SETS][ZEZ_VIEW_PANES][ZEZ_VIEW_SLOTS];
};

// The project's snapshots, created (all unused) on first use.
ZezViewSnapshots& ZezViewSnapshotsOf(const ProjektInfo* projekt);
// The record of one pane and slot: "stve" (zoom = false) or "stvz".
ZezViewSnapshotRecord BuildZezViewRecord(const ZezViewSnapshots& views, LONG pane, LONG slot, bool zoom);
// Applies a record as read; false when its pane or slot is out of range.
bool ApplyZezViewRecord(ZezViewSnapshots& views, const ZezViewSnapshotRecord& record, bool zoom);

// The entries of a track's object list: an undo step's track may hold reference entries, small
// records that stand for an object the step shares with the live project. Main thread.
#pragma once

struct PlayListEntry;

namespace halmora::model
{
// The object an entry stands for (a reference entry's shared object; any other entry itself).
PlayListEntry* ResolveEntry(PlayListEntry* entry);
} // namespace halmora::model

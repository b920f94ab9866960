// The one place where start-up hands the functions of the engine libraries (playback, effects)
// to the data model's seams. Main thread, before other engine threads run.
#pragma once

namespace halmora::app
{
// Installs the playback engine's object-section hooks (object equaliser and dynamics release
// and copy), the release of a project's mixer channels when the project is deleted, the
// release of a track's channel engine data before an undo step frees the track, the
// master channel record of a virtual project without a master track, the tracks' mixer channels
// of the routing code (routing/TrackChannels.h) and the project file's services and loader of
// referenced files (projectio/ProjectFileServicesInstall.h) and the arranger's model
// (arranger/ArrangerInstall.h). Calling it again changes nothing.
void InstallEngineServices();
} // namespace halmora::app

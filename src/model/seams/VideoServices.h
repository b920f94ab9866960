// What the data model and the project file code ask of the video subsystem: video views and
// files of projects, their output, and the probes of the import check. Installed at start-up
// (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::seams
{
struct VideoServices
{
    // The video views let go of the project (not for clipboard projects) and its video files are freed.
    void (*releaseVideoViews)(ProjektInfo* projekt, bool clipProject);
    // Frees the project's video object list (deletion).
    void (*freeVideoObjects)(ProjektInfo* projekt);
    // Stops the project's video output.
    void (*stopVideoOutput)(ProjektInfo* projekt);
    // The project plays a video file.
    bool (*isVideoProjekt)(ProjektInfo* projekt);
    // The path a registry entry of an installed program names.
    bool (*installedProgramPath)(const char* entry, char* buffer);
    // A file with a video stream (import check).
    bool (*probeVideoStream)(const char* path);
    // The media-import controller's answer for a file (45 or 125 final); 0 none.
    int32_t (*probeMediaController)(const char* path, BYTE answer[16]);
    // An ASIO recording starts while a video capture track of the project captures: the
    // milliseconds since the capture started become the track's delay.
    void (*storeVideoCaptureDelay)(ProjektInfo* project, SampleInfo* track);
    // The virtual project's video track, or null. Stand-in: none.
    SampleInfo* (*videoTrack)(ProjektInfo* zez);
    // The length a picture object gets. Stand-in: 20 seconds at the project's rate (882000 without).
    int64_t (*defaultPictureLength)(ProjektInfo* zez);
    // The video monitor follows a moved range of the project.
    void (*repositionVideo)(ProjektInfo* projekt, int64_t start, int64_t end);
    // Prepares the external capture program for an armed video track.
    void (*prepareVideoCapture)(ProjektInfo* projekt, SampleInfo* track);
};

template <> ServiceTable<VideoServices>& Storage<VideoServices>();
inline const VideoServices& Video()
{
    return Storage<VideoServices>().Get();
}
} // namespace halmora::seams

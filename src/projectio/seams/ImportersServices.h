// The importers of other subsystems that the loading of files hands a file to: MIDI files,
// multichannel waves, video and pictures, the synthesiser, the FFmpeg extraction, disc images,
// cue sheets, interchange files and the main frame's opener (the format readers' decoder is the
// loader's own, DecodeFileWithFormatReader). Their owners install them at start-up
// (app/EngineWiring); until then each slot is a pending stand-in that imports nothing (null).
// Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::seams
{
struct ImportersServices
{
    // ---- into a wave project or a multitrack project (the loader and the router) ---------------
    // A MIDI file into the project (when given) or as a project of its own.
    ProjektInfo* (*importMidiFile)(ProjektInfo* zez, const char* path);
    // An interleaved multichannel wave (or a reader's multichannel file) into the project.
    ProjektInfo* (*importMultichannelWave)(ProjektInfo* zez, const char* path, int32_t insertAsObject, int32_t ask,
                                           int32_t interleaved);
    // The audio of a video file as a wave project; askTarget: ask for the target file.
    ProjektInfo* (*importVideoAudio)(ProjektInfo* zez, const char* path, int32_t askTarget);
    // A synthesiser file.
    ProjektInfo* (*loadSynthFile)(const char* path, ProjektInfo* zez);

    // ---- dropped files (the arranger's router) ------------------------------------------------
    ProjektInfo* (*importVideoFile)(const char* path, ProjektInfo* project);
    ProjektInfo* (*importPicture)(const char* path, ProjektInfo* project);
    ProjektInfo* (*extractAudioWithFfmpeg)(const char* path);
    ProjektInfo* (*openFileInMainFrame)(const char* path, ProjektInfo* project, int32_t typeCode);
    ProjektInfo* (*importDdp)(ProjektInfo* project, const char* path);
    ProjektInfo* (*readWriteCueSheet)(ProjektInfo* project, const char* path, int32_t insertAsObject);
    ProjektInfo* (*openAafAsProjects)(ProjektInfo* project, const char* path, int32_t ask);
    ProjektInfo* (*importAafIntoProject)(ProjektInfo* project, const char* path, int32_t ask);
};

template <> ServiceTable<ImportersServices>& Storage<ImportersServices>();
inline const ImportersServices& Importers()
{
    return Storage<ImportersServices>().Get();
}
} // namespace halmora::seams

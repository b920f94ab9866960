// The dropped-file router: one type check, then the importer of the type.
#include "arranger/DroppedFiles.h"

#include "model/base/Prompts.h"
#include "model/store/FileNames.h"
#include "osal/ProgramText.h"
#include "model/base/SettingsTable.h"
#include "platform/files/Mmio.h"
#include "projectio/EdlFile.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ImportRouter.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezSourceFiles.h"
#include "projectio/seams/ImportersServices.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace
{
// Set while an audio file is loaded without a multitrack target.
constexpr DWORD kStateLoadAsWave = 0x4000;
constexpr uint64_t kAudioFlagsMask = 0xC600000002;
constexpr uint64_t kHiddenFlagsMask = 0x8000000002;

bool DfExtIs(const std::string& path, const char* ext)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && strcasecmp(path.c_str() + dot, ext) == 0;
}

ProjektInfo* DfMultitrack(ProjektInfo* project)
{
    return project && project->pi_Kind == PI_KIND_ZEZ && !(project->pi_Flags & PI_F_WAVE_VIEW) ? project : nullptr;
}

ProjektInfo* DfAudio(const std::string& path, int32_t ask, int32_t report, ProjektInfo* project, bool asObject,
                     uint64_t flags, int32_t kind, int32_t extra)
{
    if (DfMultitrack(project))
        return InsertFileIntoProject(project, path.c_str(), asObject ? 1 : 0, flags, extra);
    ChangeProgramState(kStateLoadAsWave, 0);
    ProjektInfo* result = ImportFileIntoZez(path.c_str(), ask, kind, report, nullptr, nullptr, nullptr,
                                            asObject ? 1 : 0, 0, flags, 0.0);
    ChangeProgramState(0, kStateLoadAsWave);
    return result;
}
} // namespace

ProjektInfo* LoadDroppedFile(const char* pathIn, int32_t ask, int32_t report, ProjektInfo* project, int32_t* resultOut,
                             uint64_t loadFlags)
{
    if (!pathIn || !*pathIn)
        return nullptr;
    const std::string path = pathIn;
    bool asObject = false;
    if (loadFlags & (DROP_INSERT_AS_OBJECT | DROP_INSERT_AS_OBJECT_2))
    {
        loadFlags &= ~(DROP_INSERT_AS_OBJECT | DROP_INSERT_AS_OBJECT_2);
        asObject = true;
    }
    if (DfExtIs(path, ".m3u"))
        return nullptr;

    // A file that is open already as a wave project is the project itself.
    if (ProjektInfo* open = FindProjektByName(path.c_str()))
        return open;

    HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_DENYNONE);
    int32_t type = 0;
    if (file)
    {
        type = CheckFile(file, path.c_str(), 0, report, loadFlags);
        if (file)
            mmioClose(file, 0);
    }
    else if (loadFlags & DROP_UNOPENABLE_AS_AUDIO)
        type = FT_WAVE;
    else
        return nullptr;
    if (type == FT_NOT_LOADABLE)
        return nullptr;

    const auto& importers = halmora::seams::Importers();
    switch (type)
    {
    case FT_PCM24_STEREO: case FT_PCM24_MONO: case FT_PCM20_STEREO: case FT_PCM20_MONO: case FT_WAVE:
    case FT_READER: case FT_MP3_SURROUND: case FT_VIDEO:
        return DfAudio(path, ask, report, project, asObject, loadFlags & kAudioFlagsMask, IMPORT_MODE_AUDIO,
                       GetFactorSetting(309) ? 1024 : 0);
    case FT_LEGACY_SAMPLE: case FT_HIDDEN_WAVE_PROJECT:
        return DfAudio(path, ask, report, project, asObject, loadFlags & kHiddenFlagsMask, IMPORT_MODE_WAVE, 0);
    case FT_LEGACY_PROJECT: case FT_ZEZ1: case FT_ZEZ2: case FT_ZEZ3: case FT_PROJECT:
        // The program's one way of opening a project file (the reader, then the meters follow it).
        return OpenZezFile(path.c_str(), 0, (loadFlags & DROP_NO_REGISTER) ? 0 : 1, 1, ask ? (loadFlags | 0x200) : loadFlags);
    case FT_LEGACY_TAVR: case FT_RAM_WAVE_PROJECT:
        return ImportFileIntoZez(path.c_str(), ask, IMPORT_MODE_PROJECT_FILE, report, nullptr, nullptr, nullptr,
                                 asObject ? 1 : 0, 0, loadFlags, 0.0);
    case FT_DIRECTSHOW:
        if (!(loadFlags & DROP_DIRECTSHOW_AS_PROJECT))
            return nullptr;
        return LoadFileAsProjekt(project, path.c_str(), 0, 0, LFP_TYPE_CHECK);
    case FT_SYNTH: return LoadFileAsProjekt(project, path.c_str(), 0, 0, LFP_TYPE_CHECK | LFP_ASK_TARGET);
    case FT_MXF_MEDIA:
        if (ProjektInfo* video = importers.importVideoFile(path.c_str(), project))
            return video;
        return importers.importVideoFile(path.c_str(), project);
    case FT_MIDI: case 49: case 50: return importers.importMidiFile(DfMultitrack(project), path.c_str());
    case FT_MULTICHANNEL_WAVE: case FT_READER_MULTICHANNEL:
        return importers.importMultichannelWave(project, path.c_str(), asObject ? 1 : 0, ask,
                                                (loadFlags & DROP_INTERLEAVED) || (!project && !ask) ? 1 : 0);
    case 60: return importers.extractAudioWithFfmpeg(path.c_str());
    case FT_OBJECTS:
        if (!DfMultitrack(project))
            return nullptr;
        return ImportFileIntoZez(path.c_str(), 0, IMPORT_MODE_PROJECT_FILE, report, nullptr, project, nullptr, 0, 0,
                                 loadFlags, 0.0);
    case FT_MACRO: case FT_INZ: return importers.openFileInMainFrame(path.c_str(), project, type);
    case FT_EDL: return ImportEdlCommand(path.c_str());
    case FT_WORKSPACE: return LoadSessionFile(path.c_str());
    case FT_CD_TOC: return importers.importDdp(project, path.c_str());
    case FT_CUE: return importers.readWriteCueSheet(project, path.c_str(), asObject ? 1 : 0);
    case FT_MEDIA_HOOK:
        if (ProjektInfo* picture = importers.importPicture(path.c_str(), project))
            return picture;
        return DfAudio(path, ask, report, project, asObject, loadFlags & kHiddenFlagsMask, IMPORT_MODE_WAVE, 0);
    case FT_AAF: return importers.openAafAsProjects(project, path.c_str(), ask);
    case FT_MXF_NOT_AUDIO: return importers.importAafIntoProject(project, path.c_str(), ask);
    default: break;
    }
    if (report && !IsHiddenSampleExtension(path.c_str()))
    {
        std::string text = path + "\n\n" + GetProgramText(21270, "Wrong file format!");
        MessageBoxText(text.c_str(), 0);
    }
    if (resultOut)
        *resultOut = 0;
    return nullptr;
}

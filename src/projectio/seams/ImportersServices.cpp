// The pending stand-ins of ImportersServices: each logs its name once and imports nothing until
// its owner installs the importer.
#include "projectio/seams/ImportersServices.h"

#include "platform/base/Pending.h"

#include <cstdint>

namespace halmora::seams
{
namespace
{
constinit ServiceTable<ImportersServices> g_importersServices{ImportersServices{
    .importMidiFile = [](ProjektInfo*, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportMidiFile");
        return nullptr;
    },
    .importMultichannelWave = [](ProjektInfo*, const char*, int32_t, int32_t, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportInterleavedMultichannelFile");
        return nullptr;
    },
    .importVideoAudio = [](ProjektInfo*, const char*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportVideoAudio");
        return nullptr;
    },
    .loadSynthFile = [](const char*, ProjektInfo*) -> ProjektInfo*
    {
        HALMORA_PENDING("LoadSynthesiserFile");
        return nullptr;
    },
    .importVideoFile = [](const char*, ProjektInfo*) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportVideoFile");
        return nullptr;
    },
    .importPicture = [](const char*, ProjektInfo*) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportPicture");
        return nullptr;
    },
    .extractAudioWithFfmpeg = [](const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("ExtractAudioWithFfmpeg");
        return nullptr;
    },
    .openFileInMainFrame = [](const char*, ProjektInfo*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("OpenFileInMainFrame");
        return nullptr;
    },
    .importDdp = [](ProjektInfo*, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportDdp");
        return nullptr;
    },
    .readWriteCueSheet = [](ProjektInfo*, const char*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ReadWriteCueSheet");
        return nullptr;
    },
    .openAafAsProjects = [](ProjektInfo*, const char*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("OpenAafAsProjects");
        return nullptr;
    },
    .importAafIntoProject = [](ProjektInfo*, const char*, int32_t) -> ProjektInfo*
    {
        HALMORA_PENDING("ImportAafIntoProject");
        return nullptr;
    },
}};
const TableRegistration<ImportersServices> g_importersRegistration{"ImportersServices"};
} // namespace

template <> ServiceTable<ImportersServices>& Storage<ImportersServices>()
{
    return g_importersServices;
}
} // namespace halmora::seams

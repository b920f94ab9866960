// The pending stand-ins of FormatsServices, the table of the file-format readers, writers and dispatch: each
// logs its name once and answers what its callers rely on until the owner installs its function.
#include "model/store/seams/FormatsServices.h"

#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<FormatsServices> g_formatsServices{FormatsServices{
    .writeReaderRawData = [](SampleInfo*, int64_t, const void*, int64_t, int64_t, int32_t, int32_t) -> int64_t
    {
        HALMORA_PENDING("WriteReaderRawData");
        return -1;
    },
    .freeReaderStrings = [](ProjektInfo*) { HALMORA_PENDING("FreeReaderStrings"); },
    .writeHeaderChunks = [](SampleInfo*, ProjektInfo*, HMMIO, HANDLE) -> int32_t
    {
        HALMORA_PENDING("ExportRiffChunks and WriteEbuCoreXml");
        return 1;
    },
    .readWaveMetadata = [](SampleInfo*, ProjektInfo*) { HALMORA_PENDING("ReadBroadcastChunks and ReadTrailingChunks"); },
    .metadataTitle = [](const char*, char*) -> bool
    {
        HALMORA_PENDING("NameObjectFromFileMetadata");
        return false;
    },
    .writePlaylistAndTags = [](ProjektInfo*, const char*, int32_t, int32_t, bool,
                               std::vector<std::string>&) -> bool
    {
        HALMORA_PENDING("WritePlaylistAndTags");
        return false;
    },
    .probeSynth = [](const char*, CheckedFileFormat*) -> bool
    {
        HALMORA_PENDING("ProbeSynth");
        return false;
    },
    .probeDirectShow = [](const char*, int32_t) -> int32_t
    {
        HALMORA_PENDING("ProbeMediaFile");
        return -1;
    },
}};
const TableRegistration<FormatsServices> g_formatsRegistration{"FormatsServices"};
} // namespace

template <> ServiceTable<FormatsServices>& Storage<FormatsServices>()
{
    return g_formatsServices;
}
} // namespace halmora::seams

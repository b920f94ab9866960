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
    .readerFormatFlags = [](const AudioReader*) -> DWORD
    {
        HALMORA_PENDING("AudioReader::GetFormatFlags");
        return kReaderReadOnly;
    },
    .sampleBitResolution = [](const SampleInfo* track) -> int32_t
    {
        HALMORA_PENDING("GetSampleBitResolution");
        return track ? track->si_Bits : 0;
    },
    .closeSampleReader = [](SampleInfo*) { HALMORA_PENDING("CloseFormatReader"); },
    .reopenSampleReader = [](SampleInfo*) -> int32_t
    {
        HALMORA_PENDING("OpenSampleReader");
        return 1;
    },
    .isFirstTrackReaderUncompressed = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("IsFirstTrackReaderUncompressed");
        return false;
    },
    .writeReaderRawData = [](SampleInfo*, int64_t, const void*, int64_t, int64_t, int32_t, int32_t) -> int64_t
    {
        HALMORA_PENDING("WriteReaderRawData");
        return -1;
    },
    .freeReaderStrings = [](ProjektInfo*) { HALMORA_PENDING("FreeReaderStrings"); },
    .copyProjectMetadata = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("CopyProjectMetadata"); },
    .writeRiffMetadata = [](ProjektInfo*, SampleInfo*, HMMIO) -> int32_t
    {
        HALMORA_PENDING("ExportRiffChunks");
        return 1;
    },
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
    .buildBextCodingHistory = [](ProjektInfo*) { HALMORA_PENDING("BuildBextCodingHistory"); },
    .fillBextChunk = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("FillBextChunk"); },
    .createWaveFileWithHeader = [](const char*, int32_t, int32_t, int32_t) -> bool
    {
        HALMORA_PENDING("CreateWaveFileWithHeader");
        return false;
    },
    .storeLastCompleteSaveFolder = [](const char*) { HALMORA_PENDING("SetLastUsedPath"); },
    .mediaPreviewPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("MediaPreviewPosition"); },
    .firstTrackExtensionWord = [](PlayListEntry*) -> int32_t
    {
        HALMORA_PENDING("GetFirstTrackExtensionWord");
        return 0;
    },
    .formatFileExtension =
        [](int32_t, char* extension)
    {
        HALMORA_PENDING("GetFormatFileExtension");
        if (extension) extension[0] = '\0';
    },
    .writePlaylistAndTags = [](ProjektInfo*, const char*, int32_t, int32_t, bool,
                               std::vector<std::string>&) -> bool
    {
        HALMORA_PENDING("WritePlaylistAndTags");
        return false;
    },
    .probeAiff = [](HMMIO, const char*, CheckedFileFormat*) -> bool
    {
        HALMORA_PENDING("ProbeAiff");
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
    .probeReader = [](const char*, uint64_t, CheckedFileFormat*) -> bool
    {
        HALMORA_PENDING("ProbeReader");
        return false;
    },
}};
const TableRegistration<FormatsServices> g_formatsRegistration{"FormatsServices"};
} // namespace

template <> ServiceTable<FormatsServices>& Storage<FormatsServices>()
{
    return g_formatsServices;
}
} // namespace halmora::seams

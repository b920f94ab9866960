#include "formats/FormatsInstall.h"

#include "formats/Broadcast.h"
#include "formats/ReaderDispatch.h"
#include "formats/RiffMetadata.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleStoreSeams.h"

namespace halmora::formats
{
namespace
{
int64_t InstallWriteReaderData(SampleInfo* sample, int64_t framePosition, const void* buffer, int64_t frames,
                               int64_t bytes, int32_t, int32_t packed)
{
    AudioReader2* reader = TrackReader(sample);
    if (!reader || !buffer || bytes <= 0)
        return -1;
    // A packed position is a byte position; the reader counts frames of the file.
    const int64_t frameBytes = static_cast<int64_t>(sample->si_Channels > 0 ? sample->si_Channels : 1) * 3;
    const int64_t frame = packed ? framePosition / frameBytes : framePosition;
    auto count = static_cast<int32_t>(bytes);
    if (reader->WriteBack(frame, buffer, static_cast<int32_t>(frames), &count, 0, 1) != S_OK || count <= 0)
        return -1;
    return count;
}

int32_t InstallWriteHeaderChunks(SampleInfo* sample, ProjektInfo* projekt, HMMIO file, HANDLE plain)
{
    if (!sample || !sample->si_Extension || !projekt)
        return 1;
    const char* path = sample->si_Extension->ext_FileName;
    const int32_t written = plain ? ExportRiffChunks64(projekt, plain, path, kRiffChunksAll)
                                  : ExportRiffChunks(projekt, file, path, 1);
    // Broadcast chunks a setting forbids leave the save as it is.
    if (sample->si_ProcFlags & kSampleHasBext)
        WriteEbuCoreXml(projekt, sample, file, 0, 0, plain);
    return written;
}

void InstallReadWaveMetadata(SampleInfo* sample, ProjektInfo* projekt)
{
    ReadBroadcastChunks(projekt, sample, nullptr);
    ReadTrailingChunks(sample, nullptr);
}
} // namespace

seams::FormatsServices ProvidedFormatsServices()
{
    seams::FormatsServices s{};
    s.writeReaderRawData = InstallWriteReaderData;
    s.writeHeaderChunks = InstallWriteHeaderChunks;
    s.readWaveMetadata = InstallReadWaveMetadata;
    return s;
}

void InstallFormatsIntoStore()
{
    seams::Install(ProvidedFormatsServices());
    LoadBroadcastDefaults();
}
} // namespace halmora::formats

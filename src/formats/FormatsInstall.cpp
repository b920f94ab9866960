#include "formats/FormatsInstall.h"

#include "formats/BitResolution.h"
#include "formats/Aiff.h"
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
    s.readerFormatFlags = [](const AudioReader* reader) -> DWORD {
        AudioFormatInfo info{};
        auto* r = const_cast<AudioReader*>(reader);
        return r && r->GetFormat(&info, 0) == S_OK ? info.flags : 0;
    };
    s.sampleBitResolution = [](const SampleInfo* track) {
        return GetSampleBitResolution(const_cast<SampleInfo*>(track), nullptr);
    };
    s.closeSampleReader = CloseFormatReader;
    s.reopenSampleReader = [](SampleInfo* track) {
        return track && track->si_Extension
                   ? AttachTrackReader(nullptr, track, track->si_Extension->ext_FileName, nullptr, 0)
                   : 0;
    };
    s.isFirstTrackReaderUncompressed = IsFirstTrackReaderUncompressed;
    s.probeReader = ProbeFileFormatByReader;
    s.probeAiff = [](HMMIO file, const char*, CheckedFileFormat* found) { return CheckAiffHeader(file, found) == 43; };
    s.copyProjectMetadata = CopyProjectMetadata;
    s.writeRiffMetadata = [](ProjektInfo* projekt, SampleInfo* track, HMMIO file) {
        return ExportRiffChunks(projekt, file, track && track->si_Extension ? track->si_Extension->ext_FileName : "", 1);
    };
    s.buildBextCodingHistory = [](ProjektInfo* projekt) { BuildBextCodingHistory(projekt, nullptr); };
    s.fillBextChunk = FillBextChunk;
    s.writeHeaderChunks = InstallWriteHeaderChunks;
    s.readWaveMetadata = InstallReadWaveMetadata;
    s.createWaveFileWithHeader = [](const char* path, int32_t bits, int32_t channels, int32_t rate) {
        return CreateEmptyWaveFile(path, bits, channels, rate, nullptr) != 0;
    };
    return s;
}

void InstallFormatsIntoStore()
{
    seams::Install(ProvidedFormatsServices());
    LoadBroadcastDefaults();
}
} // namespace halmora::formats

#include "metering/LoudnessFileMeasure.h"

#include "metering/LoudnessProtocol.h"
#include "metering/OfflineLoudnessMeter.h"

#include "formats/Broadcast.h"
#include "formats/ReaderDispatch.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace halmora
{
namespace
{
constexpr int32_t kBextLoudnessOptionBit = 0x4; // "Flags11": keep the bext loudness values up to date

std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string e = path.substr(dot);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

bool FileOpens(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// A file opened as a project for one measurement: a project that was open before stays open,
// one opened here is closed again without saving (closing a wave project saves it otherwise,
// and a measurement writes nothing).
class HiddenProject
{
public:
    explicit HiddenProject(const std::string& path)
    {
        m_wasOpen = FindProjektByName(path.c_str()) != nullptr;
        m_project = OpenWaveFileAsProjekt(path.c_str(), nullptr);
    }
    ~HiddenProject()
    {
        if (m_project && !m_wasOpen)
            CloseProjektAndDeleteTemp(m_project);
    }
    HiddenProject(const HiddenProject&) = delete;
    HiddenProject& operator=(const HiddenProject&) = delete;

    ProjektInfo* Get() const { return m_project; }

private:
    ProjektInfo* m_project = nullptr;
    bool m_wasOpen = false;
};

// One reader of a file and the samples it delivers (16- or 8-bit integers or floats).
struct FileReader
{
    std::unique_ptr<AudioReader2> reader;
    AudioFormatInfo info{};
    int32_t channels = 0;
    int32_t bits = 0;
    bool isFloat = false;
    int32_t kind = -1;
    std::vector<uint8_t> raw;

    bool Open(const std::string& path, const ReaderOpenOptions* options)
    {
        reader.reset(CreateAudioReader(path.c_str(), &kind, true, false));
        if (!reader || InitAudioReader(reader.get(), path.c_str(), options, 0, nullptr) != S_OK
            || reader->GetFormat(&info, 0) != S_OK)
            return false;
        const WAVEFORMATEX& f = info.format;
        channels = f.nChannels;
        bits = f.wBitsPerSample;
        isFloat = f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && bits == 32;
        const bool isPcm = f.wFormatTag == WAVE_FORMAT_PCM && (bits == 16 || bits == 8);
        if (channels < 1 || f.nSamplesPerSec == 0 || (!isFloat && !isPcm) || info.length <= 0)
            return false;
        reader->Activate(0);
        return true;
    }
    int32_t BytesPerFrame() const { return channels * bits / 8; }
    // Up to `frames` frames from `at` into columns [column, column + channels) of `out`
    // (interleaved, `stride` floats a frame); the frames read.
    int32_t Read(int64_t at, int32_t frames, float* out, int32_t column, int32_t stride)
    {
        raw.resize(static_cast<size_t>(frames) * static_cast<size_t>(BytesPerFrame()));
        int32_t bytes = frames * BytesPerFrame();
        if (reader->ReadSamples(at, raw.data(), &bytes, 0) != S_OK)
            return 0;
        const int32_t n = std::min(bytes / BytesPerFrame(), frames);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c)
            {
                const size_t k = static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c);
                float v;
                if (isFloat)
                    std::memcpy(&v, raw.data() + 4 * k, 4);
                else if (bits == 16)
                {
                    int16_t w;
                    std::memcpy(&w, raw.data() + 2 * k, 2);
                    v = static_cast<float>(w) / 32768.0f;
                }
                else
                    v = (static_cast<float>(raw[k]) - 128.0f) / 128.0f;
                out[static_cast<size_t>(i) * static_cast<size_t>(stride) + static_cast<size_t>(column + c)] = v;
            }
        return n;
    }
    ~FileReader()
    {
        if (reader)
        {
            reader->Deactivate();
            reader->Close();
        }
    }
};

// Files the wave loader does not open as a project (more than two channels, other formats) are
// read through the format layer's readers: every channel (the wave reader gives a multichannel
// file one channel at a time), with the weights of the layout (5.1 without its LFE, surrounds at
// 1.41). Cancelled through the sample store's continue flag.
bool MeasureFileThroughReader(const std::string& path, OfflineLoudnessMeter* meter)
{
    std::vector<std::unique_ptr<FileReader>> readers;
    readers.push_back(std::make_unique<FileReader>());
    if (!readers[0]->Open(path, nullptr))
        return false;
    AudioFileTypeInfo type{};
    type.size = sizeof type;
    const int32_t fileChannels = readers[0]->reader->GetFileTypeInfo(&type) == S_OK ? type.fileFormat.nChannels : 0;
    if (readers[0]->channels == 1 && fileChannels > 1)
        for (int32_t c = 1; c < fileChannels; ++c)
        {
            const ReaderOpenOptions only{kReaderOptionChannel, c, nullptr};
            readers.push_back(std::make_unique<FileReader>());
            if (!readers.back()->Open(path, &only) || readers.back()->channels != 1)
                return false;
        }
    int32_t channels = 0;
    for (const auto& r : readers)
        channels += r->channels;
    const int64_t length = readers[0]->info.length;
    if (!meter->MeasureAtRate(static_cast<int32_t>(readers[0]->info.format.nSamplesPerSec), channels, 0))
        return false;
    std::atomic<int32_t>& go = GetSampleCancelState().continueFlag;
    go.store(1);
    constexpr int32_t kFramesPerRead = 4096;
    std::vector<float> frames(static_cast<size_t>(kFramesPerRead) * static_cast<size_t>(channels));
    int64_t done = 0;
    while (done < length && go.load(std::memory_order_relaxed) != 0)
    {
        const auto want = static_cast<int32_t>(std::min<int64_t>(kFramesPerRead, length - done));
        int32_t n = want;
        int32_t column = 0;
        for (const auto& r : readers)
        {
            n = std::min(n, r->Read(done, want, frames.data(), column, channels));
            column += r->channels;
        }
        if (n <= 0)
            break;
        meter->PushInterleaved(frames.data(), n);
        done += n;
    }
    meter->Flush();
    return done == length && go.load() != 0;
}

// The five loudness fields of an existing bext chunk (version 2 or later) written in place;
// false when the file has no bext chunk long enough to hold them.
bool PatchBextLoudness(const std::string& path, const LoudnessResults& results)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "r+b"), std::fclose);
    if (!f)
        return false;
    char head[12];
    if (std::fread(head, 1, 12, f.get()) != 12 || std::memcmp(head + 8, "WAVE", 4) != 0
        || (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0))
        return false;
    int64_t at = 12;
    for (int32_t chunk = 0; chunk < 10000; ++chunk)
    {
        uint8_t ck[8];
        if (fseeko(f.get(), static_cast<off_t>(at), SEEK_SET) != 0 || std::fread(ck, 1, 8, f.get()) != 8)
            return false;
        const uint32_t size = uint32_t{ck[4]} | uint32_t{ck[5]} << 8 | uint32_t{ck[6]} << 16 | uint32_t{ck[7]} << 24;
        if (std::memcmp(ck, "bext", 4) == 0)
        {
            if (size < static_cast<uint32_t>(kBextLoudness + 10))
                return false;
            BroadcastRecord image{};
            StoreBextLoudness(&image, results);
            const int16_t fields[5] = {image.LoudnessValue, image.LoudnessRange, image.MaxTruePeakLevel,
                                       image.MaxMomentaryLoudness, image.MaxShortTermLoudness};
            uint8_t bytes[10];
            for (int32_t i = 0; i < 5; ++i)
            {
                const auto v = static_cast<uint16_t>(fields[i]);
                bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
                bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
            uint8_t version[2];
            const auto base = static_cast<off_t>(at + 8);
            if (fseeko(f.get(), base + kBextVersion, SEEK_SET) != 0 || std::fread(version, 1, 2, f.get()) != 2)
                return false;
            if (version[0] < 2 && version[1] == 0)
            {
                const uint8_t two[2] = {2, 0};
                if (fseeko(f.get(), base + kBextVersion, SEEK_SET) != 0 || std::fwrite(two, 1, 2, f.get()) != 2)
                    return false;
            }
            return fseeko(f.get(), base + kBextLoudness, SEEK_SET) == 0 && std::fwrite(bytes, 1, 10, f.get()) == 10;
        }
        // A chunk of RF64 "data" with size 0xFFFFFFFF comes after bext in every file we write.
        if (size == 0xFFFFFFFFu)
            return false;
        at += 8 + int64_t{size} + (size & 1);
    }
    return false;
}

// The meter's values into the bext chunk of the file's first track, header written in place.
bool WriteFileBextLoudness(const std::string& path, const OfflineLoudnessMeter& meter)
{
    HiddenProject hidden(path);
    ProjektInfo* project = hidden.Get();
    if (!project)
        return PatchBextLoudness(path, meter.Results());
    auto* track = static_cast<SampleInfo*>(GetHead(&project->pi_Tracks));
    if (!track || !track->si_Extension)
        return false;
    meter.WriteBextLoudness(track);
    // A file opened read-only becomes writable (one already writable stays as it is).
    ReopenSampleFilesForEditing(project);
    // The header is rewritten with the chunks behind the audio (the bext among them).
    const DWORD before = project->pi_DrawLock;
    const LONG changes = project->pi_Changes;
    project->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    project->pi_Changes = std::max<LONG>(changes, 1); // the new values are a change of the file
    const int32_t saved = SaveWaveHeader(track, project, -1, 0);
    project->pi_DrawLock = before | (project->pi_DrawLock & ~PI_DL_WRITE_CHUNKS);
    project->pi_Changes = changes;
    return saved != 0;
}
} // namespace

bool IsWaveFamilyFile(const std::string& path)
{
    const std::string e = LowerExtension(path);
    return e == ".wav" || e == ".bwf" || e == ".rf64";
}

bool AutomaticBextLoudnessUpdate()
{
    return (model::Seams().getSetting("Flags11", 0) & kBextLoudnessOptionBit) != 0;
}

bool MeasureFileLoudness(const std::string& path, OfflineLoudnessMeter* meter)
{
    if (!meter || path.empty())
        return false;
    HiddenProject hidden(path);
    if (!hidden.Get())
        return MeasureFileThroughReader(path, meter);
    meter->Measure(hidden.Get(), 0, 0);
    return meter->MeasureRange(0, -1);
}

bool BatchMeasureFileLoudness(const std::string& path)
{
    const bool protocol = LoudnessProtocolWanted();
    const bool bext = AutomaticBextLoudnessUpdate() && IsWaveFamilyFile(path);
    const bool needProtocol = protocol && !FileOpens(MakeProtocolFilePath(path, ".xml"));
    const bool needBext = bext && !HasBextLoudness(path.c_str());
    if (!needProtocol && !needBext)
        return true;
    OfflineLoudnessMeter meter;
    if (!MeasureFileLoudness(path, &meter))
        return false;
    LoudnessProtocolList list;
    AddProtocolProject(list, path);
    AddProtocolStream(GetLastProtocolProject(list), meter.Params(), meter.Results());
    if (protocol)
        SaveLoudnessProtocol(list, path, -1, ".xml");
    if (bext)
        WriteFileBextLoudness(path, meter);
    return false;
}
} // namespace halmora

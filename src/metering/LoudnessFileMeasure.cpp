#include "metering/LoudnessFileMeasure.h"

#include "metering/LoudnessProtocol.h"
#include "metering/OfflineLoudnessMeter.h"

#include "formats/Broadcast.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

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
// one opened here is closed again.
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
            CloseProjekt(m_project, 0);
    }
    HiddenProject(const HiddenProject&) = delete;
    HiddenProject& operator=(const HiddenProject&) = delete;

    ProjektInfo* Get() const { return m_project; }

private:
    ProjektInfo* m_project = nullptr;
    bool m_wasOpen = false;
};

// The meter's values into the bext chunk of the file's first track, header written in place.
bool WriteFileBextLoudness(const std::string& path, const OfflineLoudnessMeter& meter)
{
    HiddenProject hidden(path);
    ProjektInfo* project = hidden.Get();
    if (!project)
        return false;
    auto* track = static_cast<SampleInfo*>(GetHead(&project->pi_Tracks));
    if (!track || !track->si_Extension)
        return false;
    meter.WriteBextLoudness(track);
    // A file opened read-only becomes writable (one already writable stays as it is).
    ReopenSampleFilesForEditing(project);
    // The header is rewritten with the chunks behind the audio (the bext among them).
    const DWORD before = project->pi_DrawLock;
    project->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    const int32_t saved = SaveWaveHeader(track, project, -1, 0);
    project->pi_DrawLock = before | (project->pi_DrawLock & ~PI_DL_WRITE_CHUNKS);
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
        return false;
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

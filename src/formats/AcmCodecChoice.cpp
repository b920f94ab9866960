#include "formats/AcmCodecChoice.h"
#include "model/base/Settings.h"
#include "model/base/ProgramState.h"

#include "formats/AcmExport.h"
#include "formats/FormatsPending.h"
#include "osal/ProgramText.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>

namespace acmcodecchoice_detail
{
struct TagScan
{
    const CACMCodecChoice* choice;
    HACMDRIVER driver;
    bool acceptPcm;
    std::vector<std::pair<WORD, std::string>> tags;
};

struct FormatScan
{
    std::vector<std::pair<std::string, std::vector<BYTE>>> formats;
};

BOOL CollectDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD)
{
    reinterpret_cast<std::vector<HACMDRIVERID>*>(instance)->push_back(id);
    return TRUE;
}

BOOL CollectFormat(HACMDRIVERID, ACMFORMATDETAILSA* details, DWORD_PTR instance, DWORD)
{
    auto* scan = reinterpret_cast<FormatScan*>(instance);
    const auto* f = details->pwfx;
    const size_t size = f->wFormatTag == WAVE_FORMAT_PCM ? 18 : 18u + f->cbSize;
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(f), reinterpret_cast<const BYTE*>(f) + size);
    scan->formats.emplace_back(details->szFormat, std::move(bytes));
    return TRUE;
}

std::vector<std::pair<std::string, std::vector<BYTE>>> FormatsOfTag(HACMDRIVER driver, WORD tag)
{
    FormatScan scan;
    DWORD largest = 0;
    acmMetrics(reinterpret_cast<HACMOBJ>(driver), ACM_METRIC_MAX_SIZE_FORMAT, &largest);
    std::vector<BYTE> buffer(std::max<DWORD>(largest, 64));
    ACMFORMATDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    details.pwfx = reinterpret_cast<WAVEFORMATEX*>(buffer.data());
    details.cbwfx = static_cast<DWORD>(buffer.size());
    reinterpret_cast<WAVEFORMATEX*>(buffer.data())->wFormatTag = tag;
    acmFormatEnumA(driver, &details, CollectFormat, reinterpret_cast<DWORD_PTR>(&scan), ACM_FORMATENUMF_WFORMATTAG);
    return scan.formats;
}

bool IsPcm(WORD tag) { return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT; }
} // namespace acmcodecchoice_detail

namespace acc = acmcodecchoice_detail;

CACMCodecChoice::CACMCodecChoice(CACMExport* writer) : writer_(writer)
{
    acmDriverEnum(acc::CollectDriver, reinterpret_cast<DWORD_PTR>(&driverIds_), ACM_DRIVERENUMF_DISABLED);
    for (HACMDRIVERID id : driverIds_)
    {
        HACMDRIVER driver = nullptr;
        acmDriverOpen(&driver, id, 0);
        drivers_.push_back(driver);
    }
    // The target's format, or the input's while no target is set.
    const WAVEFORMATEX* target = writer_->TargetFormat();
    const WAVEFORMATEX& input = writer_->InputFormat();
    input_.assign(reinterpret_cast<const BYTE*>(&input), reinterpret_cast<const BYTE*>(&input) + sizeof input);
    reinterpret_cast<WAVEFORMATEX*>(input_.data())->cbSize = 0;
    const WAVEFORMATEX* shown = target->wFormatTag ? target : &input;
    rate_ = shown->nSamplesPerSec ? static_cast<int32_t>(shown->nSamplesPerSec) : 44100;
    const uint32_t options = writer_->OptionBits();
    riff64Box_ = (options & CACMExport::kOptionRiff64Box) != 0;
    dithering_ = (options & CACMExport::kOptionDithering) != 0;
    riff64Checked_ = halmora::model::Settings().rf64();
    ListCodecs();
    int32_t codec = CACMExport::LastCodecSelection();
    if (codec < 0 || codec >= static_cast<int32_t>(codecs_.size()))
    {
        codec = 0;
        for (size_t i = 1; i < codecs_.size(); ++i)
            if (writer_->CodecDriver() && codecs_[i].driver == writer_->CodecDriver() && codecs_[i].tag == target->wFormatTag)
                codec = static_cast<int32_t>(i);
    }
    SelectCodec(codec);
    const int32_t format = CACMExport::LastFormatSelection();
    if (format >= 0 && format < static_cast<int32_t>(formats_.size()))
        formatSelection_ = format;
}

CACMCodecChoice::~CACMCodecChoice()
{
    for (HACMDRIVER driver : drivers_)
        if (driver)
            acmDriverClose(driver, 0);
}

bool CACMCodecChoice::Converts(const WAVEFORMATEX* to) const
{
    const auto* from = reinterpret_cast<const WAVEFORMATEX*>(input_.data());
    if (from->nSamplesPerSec == 0 || from->nChannels == 0)
        return true; // no input known yet: every format is offered
    return acmStreamOpen(nullptr, nullptr, from, to, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR;
}

void CACMCodecChoice::ListCodecs()
{
    codecs_.clear();
    codecs_.push_back({GetProgramText(1076, "No compression"), nullptr, 0});
    for (size_t d = 0; d < drivers_.size(); ++d)
    {
        if (!drivers_[d])
            continue;
        // First the tags the input converts to; a driver without one is scanned again with its
        // PCM tags accepted.
        for (int pass = 0; pass < 2; ++pass)
        {
            bool added = false;
            for (DWORD index = 0;; ++index)
            {
                ACMFORMATTAGDETAILSA tag{};
                tag.cbStruct = sizeof tag;
                tag.dwFormatTagIndex = index;
                if (acmFormatTagDetailsA(drivers_[d], &tag, ACM_FORMATTAGDETAILSF_INDEX) != MMSYSERR_NOERROR)
                    break;
                const auto t = static_cast<WORD>(tag.dwFormatTag);
                if (acc::IsPcm(t) && pass == 0)
                    continue;
                bool any = false;
                for (const auto& f : acc::FormatsOfTag(drivers_[d], t))
                    if (Converts(reinterpret_cast<const WAVEFORMATEX*>(f.second.data())))
                    {
                        any = true;
                        break;
                    }
                if (any)
                {
                    codecs_.push_back({tag.szFormatTag, driverIds_[d], t});
                    added = true;
                }
            }
            if (added)
                break;
        }
    }
}

void CACMCodecChoice::ListFormats()
{
    formats_.clear();
    formatSelection_ = -1;
    driverText_.clear();
    featureText_.clear();
    const uint32_t options = writer_->OptionBits();
    const WAVEFORMATEX* target = writer_->TargetFormat();
    if (codecSelection_ <= 0)
    {
        rateControls_ = (options & CACMExport::kOptionPcmFormats) != 0;
        if (options & CACMExport::kOptionNoPcmList)
            return;
        char name[96];
        if (rateControls_)
        {
            qualityButton_ = halmora::model::IsFeatureEnabled(157);
            for (int32_t bits : {8, 16, 24, 32})
                for (int32_t stereo : {0, 1})
                {
                    halmora::Format(name, sizeof name, "%d Hz;  %2d Bit;  %s", rate_, bits, stereo ? "Stereo" : "Mono");
                    formats_.push_back({name, static_cast<uint32_t>(bits | (stereo ? 0x10000 : 0)), {}});
                }
            for (int32_t stereo : {0, 1})
            {
                halmora::Format(name, sizeof name, "%d Hz;  32 Bit Float;  %s", rate_, stereo ? "Stereo" : "Mono");
                formats_.push_back({name, stereo ? 0x30020u : 0x20020u, {}});
            }
            const uint32_t wanted = static_cast<uint32_t>(target->wBitsPerSample) | (target->nChannels == 2 ? 0x10000u : 0)
                                    | (target->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? 0x20000u : 0);
            for (size_t i = 0; i < formats_.size(); ++i)
                if (formats_[i].value == wanted)
                    formatSelection_ = static_cast<int32_t>(i);
        }
        else
        {
            halmora::Format(name, sizeof name, "%d Hz; %d Bit; %s", rate_, static_cast<int>(target->wBitsPerSample),
                            target->nChannels == 2 ? "Stereo" : "Mono");
            formats_.push_back({name, 0, {}});
            formatSelection_ = 0;
        }
        return;
    }
    rateControls_ = false;
    const CodecEntry& codec = codecs_[static_cast<size_t>(codecSelection_)];
    HACMDRIVER driver = nullptr;
    for (size_t d = 0; d < driverIds_.size(); ++d)
        if (driverIds_[d] == codec.driver)
            driver = drivers_[d];
    const auto all = acc::FormatsOfTag(driver, codec.tag);
    for (int pass = 0; pass < 2 && formats_.empty(); ++pass)
        for (const auto& f : all)
        {
            const bool duplicate = std::any_of(formats_.begin(), formats_.end(),
                                               [&f](const FormatEntry& e) { return e.name == f.first; });
            if (!duplicate && (pass == 1 || Converts(reinterpret_cast<const WAVEFORMATEX*>(f.second.data()))))
                formats_.push_back({f.first, 0, f.second});
        }
    for (size_t i = 0; i < formats_.size() && formatSelection_ < 0; ++i)
    {
        const auto* f = reinterpret_cast<const WAVEFORMATEX*>(formats_[i].format.data());
        if (f->wFormatTag == target->wFormatTag && f->nSamplesPerSec == target->nSamplesPerSec
            && f->nChannels == target->nChannels && f->nAvgBytesPerSec == target->nAvgBytesPerSec)
            formatSelection_ = static_cast<int32_t>(i);
    }
    if (formatSelection_ < 0 && !formats_.empty())
        formatSelection_ = 0;
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof details;
    if (acmDriverDetailsA(codec.driver, &details, 0) == MMSYSERR_NOERROR)
    {
        char text[ACMDRIVERDETAILS_LONGNAME_CHARS + ACMDRIVERDETAILS_COPYRIGHT_CHARS + 64];
        const DWORD v = details.vdwDriver;
        halmora::Format(text, sizeof text, "%s\nVersion %d.%02d.%03d\n\n%s", details.szLongName,
                        static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v & 0xFFFF),
                        details.szCopyright);
        driverText_ = text;
        featureText_ = details.szFeatures;
    }
}

void CACMCodecChoice::SelectCodec(int32_t index)
{
    codecSelection_ = std::clamp<int32_t>(index, 0, static_cast<int32_t>(codecs_.size()) - 1);
    ListFormats();
}

void CACMCodecChoice::SelectFormat(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(formats_.size()))
        formatSelection_ = index;
}

bool CACMCodecChoice::SetSampleRate(int32_t rate)
{
    if (rate < 101 || rate > 999999)
        return false;
    rate_ = rate;
    const int32_t kept = formatSelection_;
    ListFormats();
    SelectFormat(kept);
    return true;
}

int32_t CACMCodecChoice::Ok()
{
    CACMExport::LastCodecSelection() = codecSelection_;
    CACMExport::LastFormatSelection() = formatSelection_;
    if (riff64Box_)
        halmora::model::Settings().setRf64(riff64Checked_);
    if (codecSelection_ <= 0)
    {
        writer_->SetCodecDriver(nullptr);
        if (rateControls_ && formatSelection_ >= 0)
        {
            const uint32_t value = formats_[static_cast<size_t>(formatSelection_)].value;
            WAVEFORMATEX f{};
            f.wFormatTag = (value & 0x20000) ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
            f.nChannels = (value & 0x10000) ? 2 : 1;
            f.wBitsPerSample = static_cast<WORD>(value & 0xFFFF);
            f.nSamplesPerSec = static_cast<DWORD>(rate_);
            f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
            f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
            writer_->SetTargetFormat(&f);
        }
        return 1;
    }
    const CodecEntry& codec = codecs_[static_cast<size_t>(codecSelection_)];
    writer_->SetCodecDriver(codec.driver);
    if (formatSelection_ >= 0)
        writer_->SetTargetFormat(reinterpret_cast<const WAVEFORMATEX*>(formats_[static_cast<size_t>(formatSelection_)].format.data()));
    return 0;
}

int32_t CACMCodecChoice::Run()
{
    const HRESULT answer = halmora::formats::pending::RunCodecDialog();
    return answer == S_OK ? Ok() : E_FAIL;
}

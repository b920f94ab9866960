// "Choose Wave Codec" without its window: the codec list ("No compression" and one entry per
// driver and format tag the writer's input converts to), the format list of the chosen entry,
// the sample rate of PCM targets, the driver's text, and what OK gives the writer. The window
// (dialog 505) shows these lists and calls the selections; main thread.
#pragma once

#include "platform/acm/Acm.h"

#include <cstdint>
#include <string>
#include <vector>

class CACMExport;

class CACMCodecChoice
{
public:
    struct CodecEntry
    {
        std::string name;
        HACMDRIVERID driver; // null for "No compression"
        WORD tag;
    };
    struct FormatEntry
    {
        std::string name;
        uint32_t value;          // "No compression": bits, 0x10000 stereo, 0x20000 float
        std::vector<BYTE> format; // a codec's format record
    };

    // Enumerates every driver (the disabled ones too) and the writer's current target.
    explicit CACMCodecChoice(CACMExport* writer);
    ~CACMCodecChoice();
    CACMCodecChoice(const CACMCodecChoice&) = delete;
    CACMCodecChoice& operator=(const CACMCodecChoice&) = delete;

    const std::vector<CodecEntry>& Codecs() const { return codecs_; }
    const std::vector<FormatEntry>& Formats() const { return formats_; }
    int32_t CodecSelection() const { return codecSelection_; }
    int32_t FormatSelection() const { return formatSelection_; }
    // Lists the entry's formats and selects the one matching the target (else the first).
    void SelectCodec(int32_t index);
    void SelectFormat(int32_t index);
    // A typed or chosen rate between 101 and 999999 becomes the target rate and the formats
    // are listed again (the selection kept); other values are ignored. Returns whether taken.
    bool SetSampleRate(int32_t rate);
    int32_t SampleRate() const { return rate_; }
    // The driver's long name, version and notice ("%s\nVersion %d.%02d.%03d\n\n%s") and its
    // feature text; empty for "No compression".
    const std::string& DriverText() const { return driverText_; }
    const std::string& FeatureText() const { return featureText_; }
    bool RateControlsShown() const { return rateControls_; }
    bool QualityButtonEnabled() const { return qualityButton_; }
    bool Riff64BoxShown() const { return riff64Box_; }
    bool Riff64Checked() const { return riff64Checked_; }
    void SetRiff64Checked(bool on) { riff64Checked_ = on; }
    bool DitheringEnabled() const { return dithering_; }

    // OK: both selections are remembered program-wide and the writer takes the choice.
    // 1 for "No compression", 0 for a codec (ShowSetupDialog's results).
    int32_t Ok();
    // Shows the window and answers as ShowSetupDialog does (E_FAIL when cancelled).
    int32_t Run();

private:
    void ListCodecs();
    void ListFormats();
    bool Converts(const WAVEFORMATEX* to) const;

    CACMExport* writer_;
    std::vector<HACMDRIVER> drivers_;
    std::vector<HACMDRIVERID> driverIds_;
    std::vector<CodecEntry> codecs_;
    std::vector<FormatEntry> formats_;
    int32_t codecSelection_ = 0;
    int32_t formatSelection_ = -1;
    int32_t rate_ = 44100;
    std::vector<BYTE> input_;
    std::string driverText_, featureText_;
    bool rateControls_ = false;
    bool qualityButton_ = false;
    bool riff64Box_ = false;
    bool riff64Checked_ = false;
    bool dithering_ = false;
};

#include "osal/ProgramText.h"

#include "osal/PathUtils.h"
#include "osal/ProductInfo.h"
#include "osal/ThreadSlots.h"
#include "platform/base/Utf.h"
#include "platform/res/StringTable.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
constexpr int kProgramTextShared = 8;
constexpr int32_t kProgramTextSlots = kThreadSlotCount;

char g_programTextShared[kProgramTextShared][PROGRAM_TEXT_CHARS];
char g_programTextSlot[kProgramTextSlots][PROGRAM_TEXT_CHARS];
char g_programTextCache[PROGRAM_TEXT_CHARS];
std::atomic<unsigned> g_programTextNext{0};
thread_local bool t_programTextCacheThread = false;
std::atomic<halmora::osal::ProgramTextTranslationFn> g_programTextTranslation{nullptr};
std::atomic<halmora::osal::LanguageConfigFn> g_languageConfig{nullptr};

struct ProgramTextName
{
    unsigned id;
    const char* name;
};
constexpr ProgramTextName kProgramTextNames[] = {
    {902, "IDD_AUDIO_FX_RACK_DLG_GRAPHIC_EQ"},
    {903, "IDD_AUDIO_FX_RACK_DLG_PARAM_EQ"},
    {904, "IDD_AUDIO_FX_RACK_DLG_REVERB"},
    {905, "IDD_AUDIO_FX_RACK_DLG_COMPRESSOR"},
    {906, "IDD_AUDIO_FX_RACK_DLG_TEMPOPITCH"},
    {907, "IDD_AUDIO_FX_RACK_DLG_DISTORTION_FILTER"},
    {908, "IDD_AUDIO_FX_RACK_DLG_OBJECT_FX"},
    {909, "IDD_AUDIO_FX_RACK_DLG_ANALYZER"},
    {910, "IDD_AUDIO_FX_RACK_DLG_STEREO_ENHANCER"},
    {911, "IDD_AUDIO_FX_RACK_DLG_DEHISSER"},
    {912, "IDD_AUDIO_FX_RACK_DLG_DENOISER"},
    {913, "IDD_AUDIO_FX_RACK_DLG_COMPRESSOR_MULTIBAND"},
    {914, "IDD_AUDIO_FX_RACK_DLG_BRILLIANCE"},
    {915, "IDD_AUDIO_FX_RACK_DLG_AMP_SIMULATION"},
    {916, "IDD_AUDIO_FX_RACK_DLG_SOUNDCLONER"},
    {917, "IDD_AUDIO_FX_RACK_DLG_DECLICKER_DECRACKLER"},
    {918, "IDD_AUDIO_FX_RACK_DLG_COMPRESSOR_ADVANCED"},
    {919, "IDD_AUDIO_FX_RACK_DLG_VOCODER"},
    {920, "IDD_AUDIO_FX_RACK_DLG_AUTOMASTERING"},
    {921, "IDD_AUDIO_FX_RACK_DLG_DECLIPPER"},
    {923, "IDD_AUDIO_FX_RACK_DLG_ECHO"},
    {1876, "IDS_DECLICKER"},
    {1877, "IDS_DECRACKLER"},
    {1878, "IDS_DENOISER"},
    {1879, "IDS_DEHISSER"},
    {1880, "IDS_DECLIPPER"},
    {1881, "IDS_STEREOENHANCER"},
    {1882, "IDS_EQ"},
    {1883, "IDS_DYNAMICS"},
    {1884, "IDS_DUZUVEDU"},
    {1885, "IDS_BRILLIANCE"},
    {1886, "IDS_SOUNDCLONER"},
    {1888, "IDS_LIMITER"},
    {1894, "IDS_SPECTRAL_CLEANING"},
    {1896, "IDS_REVERBECHO"},
    {1897, "IDS_TEMPORESAMPLING"},
    {1915, "IDS_PARAM_EQ"},
    {1918, "IDS_DIRECTX_SLOT1"},
    {1919, "IDS_DIRECTX_SLOT2"},
    {4940, "IDS_VOICEOVER_SPUR2"},
    {4941, "IDS_VOICEOVER_SPUR1"},
    {21466, "IDS_ECHO"},
    {21467, "IDS_GRAPH_EQ"},
    {33100, "IDS_REVERB"},
    {33938, "ID_AUDIOFXPAGE_TAB1"},
    {33939, "ID_AUDIOFXPAGE_TAB2"},
    {33940, "ID_AUDIOFXPAGE_TAB3"},
    {42519, "ID_AUDIOFXPAGE_TAB4"},
    {42986, "ID_AUDIOFXPAGE_TAB5"},
    {40330, "IDS_RESAMPLING_PRESET_0"},
    {40345, "IDS_RESAMPLING_PRESET_15"},
    {40346, "IDS_RESAMPLING_PRESET_16"},
    {41617, "IDS_MIXTOOLTIP_MASTERCOMPR_BUTTON"},
    {41788, "IDS_AFXPAGE_OPEN_STC"},
    {41789, "IDS_AFXPAGE_RECORD_STC"},
    {41790, "IDS_AFXPAGE_RIPCD_STC"},
    {41791, "IDS_AFXPAGE_SAVE_STC"},
    {41792, "IDS_AFXPAGE_MAKECD_STC"},
    {41793, "IDS_AFXPAGE_MAKEDVD_STC"},
    {41794, "IDS_AFXPAGE_MAKEVIDEO_STC"},
    {41796, "IDS_AFXPAGE_EXPORT_PODACST_STC"},
    {41799, "IDS_AFXPAGE_RECORD_STC_2008"},
    {41800, "IDS_AFXPAGE_RIPCD_STC_2008"},
    {41801, "IDS_AFXPAGE_SAVE_STC_2008"},
    {41805, "IDS_AFXPAGE_OPEN_STC_2008"},
    {41806, "IDS_AFXPAGE_SAVEANDEXIT_STC"},
    {41807, "IDS_AFXPAGE_SAVE_MP3_STC"},
    {41808, "IDS_AFXPAGE_OPEN_VIDEOFILES"},
};

const char* ProgramTextName(unsigned id)
{
    for (const auto& n : kProgramTextNames)
        if (n.id == id) return n.name;
    return nullptr;
}

char* ProgramTextBuffer()
{
    if (t_programTextCacheThread) return g_programTextCache;
    const int32_t slot = GetCurrentThreadSlot();
    if (slot > 0 && slot < kProgramTextSlots) return g_programTextSlot[slot];
    const unsigned i = g_programTextNext.fetch_add(1, std::memory_order_relaxed) % kProgramTextShared;
    return g_programTextShared[i];
}

// Replaces the first occurrence of pattern in buf (capacity cap) by repl, in place, cutting what
// no longer fits on a character boundary. Allocates nothing: real-time threads load texts too.
void ProgramTextReplaceFirst(char* buf, size_t cap, const char* pattern, const char* repl)
{
    char* at = std::strstr(buf, pattern);
    if (!at || cap == 0) return;
    const size_t head = static_cast<size_t>(at - buf);
    const size_t pl = std::strlen(pattern), rl = std::strlen(repl);
    const size_t tailOff = head + pl;
    const size_t tailLen = std::strlen(buf + tailOff);
    const size_t room = cap - 1;
    if (head + rl >= room)
    {
        const size_t n = halmora::Utf8CutPoint(repl, room - head);
        std::memcpy(at, repl, n);
        at[n] = '\0';
        return;
    }
    size_t keep = tailLen;
    if (head + rl + keep > room) keep = halmora::Utf8CutPoint(buf + tailOff, room - head - rl);
    std::memmove(buf + head + rl, buf + tailOff, keep);
    std::memcpy(at, repl, rl);
    buf[head + rl + keep] = '\0';
}

void ProgramTextReplaceAll(std::string& text, const std::string& pattern, const std::string& repl)
{
    if (pattern.empty()) return;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + repl.size()))
        text.replace(at, pattern.size(), repl);
}
} // namespace

namespace halmora::osal
{
void SetProgramTextTranslation(ProgramTextTranslationFn fn) { g_programTextTranslation.store(fn); }
void SetLanguageConfigReader(LanguageConfigFn fn) { g_languageConfig.store(fn); }
void MarkProgramTextCacheThread() { t_programTextCacheThread = true; }
} // namespace halmora::osal

bool GetDialogTemplateName(unsigned id, CString& name)
{
    const char* n = ProgramTextName(id);
    name = n ? n : "";
    return n != nullptr;
}

const char* GetProductShortName()
{
    static char s_name[100];
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        LoadStringA(nullptr, 179, s_name, sizeof s_name);
        if (char* blank = std::strchr(s_name, ' ')) *blank = '\0';
    });
    return s_name;
}

const char* GetProgramText(unsigned id, const char* def)
{
    char* buf = ProgramTextBuffer();
    buf[0] = '\0';
    bool found = false;
    if (id != 0)
    {
        // One table serves the program's own texts (ids 39, 40, 55, 148, 179) and the
        // language texts alike.
        found = LoadStringA(nullptr, id, buf, PROGRAM_TEXT_CHARS) > 0;
        if (const char* name = ProgramTextName(id))
        {
            const auto translate = g_programTextTranslation.load();
            std::string text;
            if (translate && !(translate((std::string(name) + "_#" + halmora::osal::kProductSuffix).c_str(), text) &&
                               !text.empty()))
                translate(name, text);
            if (!text.empty()) StrCopyBounded(buf, text.c_str(), PROGRAM_TEXT_CHARS);
        }
        ProgramTextReplaceFirst(buf, PROGRAM_TEXT_CHARS, "%v", GetProductShortName());
        if (found) return buf;
    }
    if (def) StrCopyBounded(buf, def, PROGRAM_TEXT_CHARS);
    return buf;
}

void ApplyProductTextToCaption(std::string& text, int item)
{
    std::string pattern;
    if (text.find("%v") != std::string::npos) pattern = "%v";
    else if (text.find("Corvelane") != std::string::npos) pattern = "Corvelane";
    else if (text.find("%V") != std::string::npos) pattern = "%V";
    if (!pattern.empty())
    {
        std::string repl = GetProductShortName();
        if (pattern == "%V")
        {
            repl.clear();
            if (const auto read = g_languageConfig.load()) read("WEB", "ProgramText", repl);
        }
        if (item != 0) ProgramTextReplaceAll(repl, "&", "&&");
        ProgramTextReplaceAll(text, pattern, repl);
    }
    ProgramTextReplaceAll(text, "%yyyy", halmora::osal::kReleaseYear);
    if (item == 4332 || item == 4334)
    {
        const std::string words = GetProgramText(42142, nullptr);
        if (!words.empty()) ProgramTextReplaceAll(text, "Zoruriz Odaru", words);
    }
}

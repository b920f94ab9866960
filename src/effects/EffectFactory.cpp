// The effect type catalogue (names, families) and the effect factory.
#include "effects/AudioEffChain.h"
#include "effects/AudioHost.h"
#include "effects/BuiltinWrappers.h"
#include "effects/DspDll.h"
#include "model/records/ProjectStore.h"

const char* GetEffectTypeName(int32_t type)
{
    switch (type)
    {
    case 0: return "Audio Effect";
    case 1: return "Audio Effect Chain";
    case 3: return "no effect";
    case 5: return "Sample Effect";
    case 15: return "short to float converter";
    case 17: return "mono to stereo converter";
    case 21: return "Reverb";
    case 22: return "Reverb";
    case 23: return "dark reverb";
    case 24: return "Reverb";
    case 25: return "medium";
    case 26: return "long";
    case 27: return "short";
    case 28: return "huge";
    case 29: return "dark";
    case 30: return "metallic";
    case 40: return "Echo";
    case 41: return "Delay/Reverb";
    case 42: return "Echo with Feedback";
    case 43: return "Robotize";
    case 44: return "Medium";
    case 45: return "Long";
    case 46: return "Echo";
    case 47: return "1/8 delay";
    case 48: return "1/4 delay";
    case 49: return "1/2 delay";
    case 50: return "normal";
    case 51: return "metallic";
    case 52: return "One Delay";
    case 53: return "one delay";
    case 54: return "MultiTap";
    case 55: return "multi tap";
    case 60: return "Distortion";
    case 61: return "Distortion";
    case 62: return "Distortion";
    case 63: return "soft";
    case 64: return "medium";
    case 65: return "hard";
    case 66: return "warm";
    case 67: return "sweep";
    case 80: return "Compressor";
    case 81: return "Compressor";
    case 82: return "AnalogCompressor";
    case 83: return "Synchrones Gate";
    case 84: return "no compressor";
    case 85: return "normal";
    case 86: return "hard";
    case 87: return "soft";
    case 88: return "leveler";
    case 89: return "Expander";
    case 90: return "Limiter";
    case 91: return "Limiter100";
    case 92: return "limiter max";
    case 93: return "limiter";
    case 94: return "Gate";
    case 95: return "gate";
    case 101: return "Graph EQ";
    case 102: return "RI116";
    case 120: return "Filter";
    case 121: return "Parametric EQ";
    case 122: return "Filter";
    case 123: return "filter wah";
    case 124: return "low cut";
    case 125: return "high cut";
    case 126: return "mid boost";
    case 127: return "high boost";
    case 141: return "tempo-pitch";
    case 148: return "tempo-pitch";
    case 149: return "resample";
    case 150: return "Tempo-Pitch/Resample";
    case 151: return "tempo-pitch multi";
    case 152: return "tempo-pitch resynth";
    case 155: return "Pitch Shifter";
    case 156: return "Invisible Resample";
    case 157: return "Advanced Pitch Shifter";
    case 158: return "Zoruriz Odaru";
    case 171: return "Stereo Enhancer";
    case 172: return "Karaoke";
    case 190: return "Analyzer";
    case 191: return "Object Volume";
    case 192: return "Volume Legacy";
    case 193: return "Declipper";
    case 194: return "DeclickerDecrackler";
    case 195: return "Volume";
    case 200: return "Denoiser";
    case 201: return "Dehisser";
    case 202: return "FFT Filter";
    case 203: return "Denoiser/DEHISSER/FFT Filter";
    case 210: return "Declicker/Decrackler";
    case 212: return "Declicker";
    case 222: return "Decrackler";
    case 234: return "Multiband Dynamics";
    case 235: return "MB Stereo Enhancer";
    case 236: return "Dynamics";
    case 237: return "Advanced Dynamics";
    case 238: return "MB Advanced Dynamics";
    case 239: return "Brilliance Enhancer";
    case 240: return "Room Simulation";
    case 241: return "Amp Simulation";
    case 242: return "Vocoder";
    case 243: return "SpectrInt";
    case 244: return "YQ3DEffect";
    case 245: return "Headphone Surround";
    case 246: return "Velquor11";
    case 247: return "Loudness Range Dynamics";
    case 300: return "TavWrapper";
    case 301: return "TavWrapperFX";
    case 302: return "TavWrapperEq";
    case 303: return "TavWrapperDist";
    case 304: return "TavWrapperVolume";
    case 305: return "TavWrapperDxPre";
    case 306: return "TavWrapperDxPost";
    case 350: return "Denoiser";
    case 351: return "Dehisser";
    case 352: return "FFT Filter";
    case 353: return "DENOISER/Dehisser/FFT Filter";
    case 360: return "Denoiser";
    case 361: return "Dehisser";
    case 362: return "FFT Filter";
    case 363: return "Denoiser/Dehisser/FFT FILTER";
    case 370: return "Video Sound Optimizer";
    case 400: return "Advanced Dynamics";
    case 401: return "Advanced Dynamics";
    case 410: return "MB Stereo Enhancer";
    case 420: return "Remix Agent";
    default: return "";
    }
}

namespace
{
// The ids served by an effect module: the module id asked and the id of a failure report.
bool ModuleServedId(int32_t id, int32_t& moduleId, int32_t& reportId)
{
    moduleId = reportId = id;
    if (id == 21) { moduleId = reportId = 24; return true; }
    if (id >= 24 && id <= 30) { moduleId = 24; return true; }
    if (id == 40) { moduleId = 41; reportId = 46; return true; }
    if (id == 41 || (id >= 43 && id <= 51) || id == 53 || id == 55) { moduleId = 41; return true; }
    if (id == 60) { moduleId = reportId = 62; return true; }
    if (id >= 62 && id <= 67) { moduleId = 62; return true; }
    if (id == 120) { moduleId = reportId = 122; return true; }
    if (id >= 122 && id <= 127) { moduleId = 122; return true; }
    switch (id)
    {
    case 15: case 17: case 22: case 23: case 61: case 101: case 102: case 121: case 142: case 143: case 144:
    case 147: case 149: case 150: case 156: case 157: case 158: case 190: case 191: case 192: case 193:
    case 194: case 195: case 203: case 234: case 235: case 236: case 237: case 238: case 239: case 240:
    case 241: case 242: case 243: case 244: case 246: case 247: case 353: case 363: case 370: case 400:
    case 401: case 410: case 420: case 430:
        return true;
    default: return false;
    }
}

bool IsSingleRestorationType(int32_t id)
{
    return id == 200 || id == 350 || id == 360 || id == 201 || id == 351 || id == 361 || id == 202 ||
           id == 352 || id == 362;
}
} // namespace

IAudioEffect* CreateAudioEffect(int32_t type, const EffectFormat* format, int32_t creationFlags)
{
    EffectFormat record = format != nullptr ? *format : EffectFormat{};
    if (record.host == nullptr)
        record.host = &CAudioHost::Instance();
    IAudioEffect* effect = nullptr;
    int32_t moduleId = 0;
    int32_t reportId = 0;
    switch (type)
    {
    case 1: effect = new CAudioEffChain(format != nullptr ? &record : nullptr); break;
    case 3: effect = new CNULLEffect(format != nullptr ? &record : nullptr); break;
    case 302: case 303: case 304: case 305: case 306:
        effect = CreateBuiltinWrapper(type, format != nullptr ? &record : nullptr);
        break;
    case 300: case 301: case 1023: return nullptr;
    default:
        if (halmora::effects::IsLinkedDspDll(type))
        {
            effect = halmora::effects::CreateDspDllEffect(type, &record, creationFlags);
            if (effect == nullptr)
                return nullptr;
        }
        else if (ModuleServedId(type, moduleId, reportId))
        {
            const uint32_t group = record.groupWord;
            if (type == 147 || type == 149) record.groupWord = (group & 0xFFFF0000u) | 2;
            if (type == 156) record.groupWord = (group & 0xFFFF0000u) | 4;
            if (type == 158) record.groupWord = (group & 0xFFFF0000u) | 8;
            effect = halmora::effects::CreateDspDllEffect(moduleId, &record, creationFlags);
            record.groupWord = group;
            if (effect == nullptr)
            {
                if (!halmora::effects::IsDspDllFailed(reportId))
                {
                    halmora::effects::ReportDspDllError(13, nullptr, reportId, nullptr, std::string());
                    halmora::effects::MarkDspDllFailed(reportId);
                }
                return nullptr;
            }
        }
        else
        {
            if (!IsSingleRestorationType(type) || (creationFlags & 1))
                halmora::effects::ReportDspDllError(12, nullptr, type, nullptr, std::string());
            return nullptr;
        }
    }
    if (effect == nullptr)
        return nullptr;
    if (format != nullptr && format->sampleRate > 0)
        effect->SetFormatValue(1, format->sampleRate);
    return effect;
}

IAudioEffect* CreateEffectChainFromTypes(const int32_t* types, int32_t count, const EffectFormat* format,
                                         IAudioHost* host)
{
    if (types == nullptr || count <= 0)
        return nullptr;
    EffectFormat record = format != nullptr ? *format : EffectFormat{};
    if (host != nullptr)
        record.host = host;
    IAudioEffect* chain = CreateAudioEffect(1, &record, 0);
    if (chain == nullptr)
        return nullptr;
    if (chain->GetContextKind() == -1 && record.contextKind != -1)
        chain->SetFormatFromSource(&record, 0, true);
    // While the project loader loads a project, the effects are created as loading ones.
    const bool loading = g_ProjectStore != nullptr && (g_ProjectStore->sb_Flags & 0x80000000u) != 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (types[i] == 0)
            continue;
        IAudioEffect* effect = CreateAudioEffect(types[i], &record, loading ? 0x20 : 0);
        if (effect == nullptr)
            continue; // a failed id is left out; the chain still comes back
        if (effect->GetEffectClass() == AE_CLASS_PROXY || chain->AddEffect(effect) < 0)
            effect->Release();
    }
    return chain;
}

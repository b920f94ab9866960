#include "routing/CurveNames.h"

#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/MixerChannel.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace halmora::routing
{
namespace
{
const char* const kCurveNamesControllers[128] = {
    "Bank MSB", "ModWheel", "Breath", "", "FootPedal", "PortaTime", "Data Entry MSB", "Volume", "Balance", "",
    "Pan", "Expression", "Effect1", "Effect2", "", "", "Slider1", "Slider2", "Slider3", "Slider4",
    "", "", "", "", "", "", "", "", "", "", "", "", "Bank LSB", "LSB ModWheel", "LSB Breath", "",
    "LSB FootPedal", "LSB PortaTime", "Data Entry LSB", "LSB Volume", "LSB Balance", "", "LSB Pan",
    "LSB Expression", "LSB Effect1", "LSB Effect2", "", "", "LSB Slider1", "LSB Slider2", "LSB Slider3",
    "LSB Slider4"};

// Writes a formatted text cut to the buffer (nothing without one).
void CurveNamesPrint(char* out, size_t size, const char* format, ...)
{
    if (!out || size == 0)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

double CurveNamesNormalised(float value) { return (static_cast<double>(value) + 32768.0) / 65535.0; }

double CurveNamesEqFrequency(ProjektInfo* projekt, double d)
{
    const double f = std::exp(std::log(kEqMinFrequency) + (std::log(kEqMaxFrequency) - std::log(kEqMinFrequency)) * d);
    const double rate = projekt && projekt->pi_SampleRate > 0 ? projekt->pi_SampleRate : 48000.0;
    return std::min(f, kEqNyquistFactor * rate);
}

const TrackRouteTable* CurveNamesRoutes(SampleInfo* track, PlayListEntry* object)
{
    if (object)
        return object->ple_RouteTable;
    return track && track->si_MixerChannel ? track->si_MixerChannel->mc_Routes : nullptr;
}

const char* CurveNamesTrackName(ProjektInfo* projekt, int32_t index)
{
    if (!projekt)
        return "";
    int32_t i = 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n), ++i)
        if (i == index)
            return static_cast<SampleInfo*>(n)->si_Name ? static_cast<SampleInfo*>(n)->si_Name : "";
    return "";
}

double CurveNamesSendDb(float value, bool faderScale)
{
    const float v = faderScale ? FaderPosToGainValue(value) : value;
    return v < -32767.0f ? -90.0 : -20.0 * std::log10(65536.0 / (static_cast<double>(v) + 32768.0));
}
} // namespace

int32_t GetEffectParameterName(ProjektInfo* projekt, SampleInfo* track, int32_t effect, int32_t parameter, char* text,
                               size_t textSize, PlayListEntry* object, float value, char* valueText,
                               size_t valueTextSize)
{
    const bool withValue = value >= -131071.0f;
    const double d = CurveNamesNormalised(value);
    switch (effect)
    {
    case 2:
        if (parameter < 0)
            CurveNamesPrint(text, textSize, "EQ");
        else if (parameter == 12)
        {
            CurveNamesPrint(text, textSize, "EQ Gain");
            if (withValue)
                CurveNamesPrint(valueText, valueTextSize, " %.1f dB", d * 40.0 - 20.0);
        }
        else
        {
            const int32_t band = parameter / 3 + 1;
            switch (parameter % 3)
            {
            case 0:
                CurveNamesPrint(text, textSize, "Band %d dB", band);
                if (withValue)
                    CurveNamesPrint(valueText, valueTextSize, " %.1f dB", d * 40.0 - 20.0);
                break;
            case 1:
            {
                CurveNamesPrint(text, textSize, "Band %d f", band);
                const double f = CurveNamesEqFrequency(projekt, d);
                if (withValue)
                {
                    if (f < 1000.0)
                        CurveNamesPrint(valueText, valueTextSize, " %.0f Hz", f);
                    else
                        CurveNamesPrint(valueText, valueTextSize, " %.1f kHz", f / 1000.0);
                }
                break;
            }
            default:
                CurveNamesPrint(text, textSize, "Band %d q", band);
                if (withValue)
                    CurveNamesPrint(valueText, valueTextSize, " %.1f", 0.1 * std::pow(100.0, d));
                break;
            }
        }
        return 2;
    case 73:
    {
        if (parameter < 0)
        {
            CurveNamesPrint(text, textSize, object ? "AUX Send" : "AUX/Outputs");
            return 2;
        }
        CurveNamesPrint(text, textSize, object ? "AUX Send %d" : "Send %d", parameter + 1);
        const TrackRouteTable* routes = CurveNamesRoutes(track, object);
        if (routes && parameter < routes->rt_Count && routes->Entries()[parameter].tr_Target >= 0)
        {
            const TrackRoute& r = routes->Entries()[parameter];
            if (r.tr_Flags & ROUTE_OUTPUT)
                CurveNamesPrint(text, textSize, "Send %d (-->%d+%d)", parameter + 1, 2 * r.tr_Target + 1,
                                2 * r.tr_Target + 2);
            else
                CurveNamesPrint(text, textSize, "AUX Send %d (-->%s)", parameter + 1,
                                CurveNamesTrackName(projekt, r.tr_Target));
        }
        if (withValue)
        {
            const AutomationCurve* curve =
                track ? FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount,
                                        0x10000000 | (73 << 16) | (parameter & 0xFFFF), 0)
                      : nullptr;
            CurveNamesPrint(valueText, valueTextSize, " %.1f dB",
                            CurveNamesSendDb(value, curve && (curve->ac_Flags & kCurveFaderLaw)));
        }
        return 2;
    }
    case 75:
    {
        static const char* const names[] = {"Pan Left", "Pan Right", "Volume Left", "Volume Right"};
        if (parameter < 0)
        {
            CurveNamesPrint(text, textSize, "Pan");
            return 2;
        }
        if (parameter < 1 || parameter > 4)
            return -1;
        CurveNamesPrint(text, textSize, "%s", names[parameter - 1]);
        if (withValue)
        {
            double db;
            if (value < -32767.0f)
                db = -90.0;
            else if (parameter <= 2 && value >= 0.0f)
                db = value >= 32767.0f ? 90.0 : 20.0 * std::log10(32768.0 / (32768.0 - value));
            else
                db = -20.0 * std::log10(32768.0 / (static_cast<double>(value) + 32768.0));
            CurveNamesPrint(valueText, valueTextSize, " %.1f dB", db);
        }
        return 2;
    }
    case 104:
    {
        if (parameter < 0)
        {
            CurveNamesPrint(text, textSize, "Surround");
            return 2;
        }
        static const char* const axes[] = {"X (%d)", "Y (%d)", "Z (%d)"};
        const int32_t axis = parameter & 0xFF;
        if (axis > 2)
            return -1;
        CurveNamesPrint(text, textSize, axes[axis], parameter / 256 + 1);
        if (withValue)
            CurveNamesPrint(valueText, valueTextSize, " %.1f %%", value * 100.0 / 32768.0);
        return 2;
    }
    default: break;
    }
    if (effect == 1 || (effect >= 128 && effect <= 159))
    {
        if (effect == 1 && object)
        {
            CurveNamesPrint(text, textSize, "???");
            return 0;
        }
        const int32_t result = PluginParameterName(projekt, track, object, effect, parameter, text, textSize);
        if (result != 0 && parameter >= 0 && withValue)
            CurveNamesPrint(valueText, valueTextSize, "%.2f %%", d * 100.0);
        return result;
    }
    CurveNamesPrint(text, textSize, "???");
    return 0;
}

int32_t GetAutomationCurveName(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t id, char* name,
                               size_t nameSize, char* item, size_t itemSize)
{
    CurveNamesPrint(name, nameSize, "Effect %3d", id);
    CurveNamesPrint(item, itemSize, "---");
    if (id < 0)
    {
        CurveNamesPrint(name, nameSize, "No Effect");
        return 1;
    }
    if (id & 0x10000000)
    {
        const int32_t effect = (id >> 16) & 0xFF;
        const int32_t parameter = id & 0xFFFF;
        char effectName[128] = {};
        char parameterName[128] = {};
        GetEffectParameterName(projekt, track, effect, -1, effectName, sizeof effectName, object, kNoCurveValue,
                               nullptr, 0);
        GetEffectParameterName(projekt, track, effect, parameter, parameterName, sizeof parameterName, object,
                               kNoCurveValue, nullptr, 0);
        if (item)
        {
            CurveNamesPrint(name, nameSize, "%s", effectName);
            CurveNamesPrint(item, itemSize, "%3d: %s", parameter + 1, parameterName);
        }
        else
            CurveNamesPrint(name, nameSize, "%s / %3d: %s", effectName, parameter + 1, parameterName);
        return 1;
    }
    if (id & 0x20000000)
    {
        const int32_t channel = (id >> 8) & 0xFF;
        const int32_t controller = id & 0xFF;
        char suffix[16] = {};
        if (channel == 0)
            CurveNamesPrint(suffix, sizeof suffix, " Ch 0");
        else if (channel > 1)
            CurveNamesPrint(suffix, sizeof suffix, " Ch %d", channel);
        const char* label = controller < 128 && kCurveNamesControllers[controller] ? kCurveNamesControllers[controller] : "";
        if (!label[0])
            label = nullptr;
        if (item)
        {
            CurveNamesPrint(name, nameSize, "MIDI Ctrl");
            if (label)
                CurveNamesPrint(item, itemSize, "%3d: %s%s", controller, label, suffix);
            else
                CurveNamesPrint(item, itemSize, "%3d: ---%s", controller, suffix);
        }
        else if (label)
            CurveNamesPrint(name, nameSize, "MIDI Ctrl / %3d: %s%s", controller, label, suffix);
        else
            CurveNamesPrint(name, nameSize, "MIDI Ctrl / %3d%s", controller, suffix);
        return 1;
    }
    if (id & 0x40000000)
        return 1;
    switch (id)
    {
    case 0: CurveNamesPrint(name, nameSize, " Volume"); return 1;
    case 1: CurveNamesPrint(name, nameSize, " Pan"); return 1;
    case 2: CurveNamesPrint(name, nameSize, " Fade In (Normed)"); return 0;
    case 3: CurveNamesPrint(name, nameSize, " Fade Out (Normed)"); return 0;
    case 17: CurveNamesPrint(name, nameSize, " Fade In"); return 0;
    case 18: CurveNamesPrint(name, nameSize, " Fade Out"); return 0;
    case 19: CurveNamesPrint(name, nameSize, " Surround / Y"); return 1;
    case 21: CurveNamesPrint(name, nameSize, " Tempo"); return 1;
    case 22: CurveNamesPrint(name, nameSize, " Surround / X"); return 1;
    case 24: CurveNamesPrint(name, nameSize, " Surround / Z"); return 1;
    case 4095: CurveNamesPrint(name, nameSize, " Temp"); return 1;
    case 4:
    case 5:
    case 14:
    case 15:
    case 16:
    case 20:
    case 23: return 0;
    default: return 1;
    }
}

int32_t GetEffectParameterCount(ProjektInfo*, SampleInfo* track, int32_t effect, PlayListEntry* object)
{
    switch (effect)
    {
    case 2: return 13;
    case 73:
    {
        const TrackRouteTable* routes = CurveNamesRoutes(track, object);
        return std::max(routes ? routes->rt_Count : 0, 8);
    }
    case 104: return 3;
    default: return 0;
    }
}

float EffectCurveValueToUnit(ProjektInfo* projekt, int32_t effect, int32_t parameter, float value)
{
    const double d = CurveNamesNormalised(value);
    if (effect == 2)
    {
        if (parameter == 12 || parameter % 3 == 0)
            return static_cast<float>(d * 40.0 - 20.0);
        if (parameter % 3 == 1)
            return static_cast<float>(CurveNamesEqFrequency(projekt, d));
        return static_cast<float>(0.1 * std::pow(100.0, d));
    }
    if (effect == 73)
        return static_cast<float>(CurveNamesSendDb(value, false));
    return kNoCurveValue;
}

double FormatCurveValue(ProjektInfo* projekt, SampleInfo* track, float value, int32_t id, char* text, size_t size,
                        PlayListEntry* object)
{
    if (!projekt || !text || size == 0)
        return 0.0;
    const AutomationCurve* curve =
        object ? FindCurveInList(&object->ple_Curves, &object->ple_CurveCount, id, 0)
               : track ? FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 0) : nullptr;
    double number;
    if (id == 0)
    {
        const float v = curve && (curve->ac_Flags & kCurveFaderLaw) ? FaderPosToGainValue(value) : value;
        number = v <= -32768.0f ? -100.0 : -20.0 * std::log10(65535.0 / (static_cast<double>(v) + 32768.0));
        number += 0.0; // unity reads "0.0 dB", not "-0.0 dB"
        CurveNamesPrint(text, size, "%.1f dB", number);
    }
    else if (id == 1)
    {
        const double m = std::fabs(static_cast<double>(value));
        number = std::fabs(m - 32768.0) <= 0.000001 ? 90.0 : 20.0 * std::log10(32768.0 / (32768.0 - m));
        if (value < 0.0f)
            number = -number;
        CurveNamesPrint(text, size, "%.1f dB", number);
    }
    else if (id == 19 || id == 22 || id == 24)
    {
        number = value * 100.0 / 32768.0;
        CurveNamesPrint(text, size, "%.1f %%", number);
    }
    else if (id == kCurveIdTempo)
    {
        number = std::max((static_cast<double>(value) + 32768.0) / 65534.0 * 300.0, 1.0);
        CurveNamesPrint(text, size, "%.1f BPM", number);
    }
    else if ((id & 0x10000000) && id > 0 && curve)
    {
        char name[128] = {};
        char valueText[128] = {};
        GetEffectParameterName(projekt, track, (id >> 16) & 0xFF, id & 0xFFFF, name, sizeof name, object, value,
                               valueText, sizeof valueText);
        if (valueText[0])
        {
            number = std::strtod(valueText, nullptr);
            CurveNamesPrint(text, size, "%s", valueText);
        }
        else
        {
            number = static_cast<double>(value) + 32768.0;
            CurveNamesPrint(text, size, "%.0f", number);
        }
    }
    else
    {
        number = (static_cast<double>(value) + 32768.0) * 127.5 / 65536.0;
        CurveNamesPrint(text, size, "%.0f", number);
    }
    return number;
}

double DisplayValueToCurveValue(SampleInfo* track, double x, int32_t id, PlayListEntry* object)
{
    const AutomationCurve* curve =
        object ? FindCurveInList(&object->ple_Curves, &object->ple_CurveCount, id, 0)
               : track ? FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 0) : nullptr;
    const bool logarithmic = curve && (curve->ac_Flags & kCurveFaderLaw);
    if (id == 0 || id == 0x104B0003 || id == 0x104B0004)
    {
        const double v = id == 0 ? std::pow(10.0, x / 20.0) * 65535.0 - 32768.0 : std::pow(10.0, x / 20.0) * 32768.0 - 32768.0;
        return logarithmic ? GainValueToFaderPos(static_cast<float>(v)) : v;
    }
    if (id == 1 || id == 0x104B0001 || id == 0x104B0002)
    {
        const double a = std::pow(10.0, -std::fabs(x) / 20.0);
        return x > 0 ? 32768.0 - 32768.0 * a : 32768.0 * a - 32768.0;
    }
    if (id == 19 || id == 22 || id == 24)
        return x * 32768.0 / 100.0;
    if (id == kCurveIdTempo)
        return x / 300.0 * 65534.0 - 32768.0;
    if ((id & 0x10000000) && id > 0 && curve)
    {
        const int32_t effect = (id >> 16) & 0xFF;
        const int32_t parameter = id & 0xFFFF;
        if (effect == 2)
        {
            if (parameter == 12 || parameter % 3 == 0)
                return (x + 20.0) / 40.0 * 65535.0 - 32768.0;
            if (parameter % 3 == 1)
                return (std::log(std::max(x, 1.0)) - std::log(kEqMinFrequency)) /
                           (std::log(kEqMaxFrequency) - std::log(kEqMinFrequency)) * 65535.0 - 32768.0;
            return (std::log(std::max(x, 0.1)) - std::log(0.1)) / (std::log(10.0) - std::log(0.1)) * 65535.0 - 32768.0;
        }
        if (effect == 73)
            return std::pow(10.0, x / 20.0) * 65535.0 - 32768.0;
        if (effect == 104)
            return x * 32768.0 / 100.0;
        return x * 65536.0 / 100.0 - 32768.0;
    }
    if ((id & 0x40000000) && id > 0 && curve)
        return x - 32768.0;
    return x * 65536.0 / 127.5 - 32768.0;
}

double AutomationCurveSortKey(int32_t id)
{
    if (id > 0 && (id & 0x10000000))
        return static_cast<double>((id & ~0x00FF0000) | ((id & 0xFF) << 16));
    if (id == 22)
        return 18.5;
    if (id == 24)
        return 19.5;
    return id;
}

bool AutomationCurveOrderLess(int32_t a, int32_t b)
{
    const double ka = AutomationCurveSortKey(a);
    const double kb = AutomationCurveSortKey(b);
    return ka != kb ? ka < kb : a < b;
}
} // namespace halmora::routing

#include "metering/LoudnessSettings.h"

#include "model/store/SafeSave.h"
#include "osal/ProgramPaths.h"

#include "osal/XmlAttributes.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halmora
{
namespace loudnesssettings
{
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Numbers are written so that they read back exactly.
void SetNumber(TiXmlElement* e, const char* name, double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    e->SetAttribute(name, text);
}
void SetNumber(TiXmlElement* e, const char* name, float v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    e->SetAttribute(name, text);
}

bool ReadNumber(const TiXmlElement* e, const char* name, double* v)
{
    const char* text = e->Attribute(name);
    if (!text)
        return false;
    char* end = nullptr;
    const double x = std::strtod(text, &end);
    if (end == text)
        return false;
    *v = x;
    return true;
}
void Read(const TiXmlElement* e, const char* name, double* v) { ReadNumber(e, name, v); }
void Read(const TiXmlElement* e, const char* name, float* v)
{
    double x;
    if (ReadNumber(e, name, &x))
        *v = static_cast<float>(x);
}
void Read(const TiXmlElement* e, const char* name, int32_t* v)
{
    double x;
    if (ReadNumber(e, name, &x) && x >= INT32_MIN && x <= INT32_MAX)
        *v = static_cast<int32_t>(x);
}
void Read(const TiXmlElement* e, const char* name, bool* v)
{
    double x;
    if (ReadNumber(e, name, &x))
        *v = x > 0.5;
}
// Text fields hold printable UTF-8 only. The XML layer turns "&#0;" into a NUL inside the value
// (which every C string then cuts), escapes control bytes one by one, and takes a lead byte's
// following bytes as one character whatever they are: such a text would not read back as it
// was written. The writer leaves it out and the reader keeps the field's value instead.
bool IsStorableText(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size())
            return false;
        uint32_t code = c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void Read(const TiXmlElement* e, const char* name, std::string* v)
{
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        if (std::strcmp(a->Name(), name) == 0)
        {
            if (IsStorableText(a->ValueStr()))
                *v = a->ValueStr();
            return;
        }
}

void SetText(TiXmlElement* e, const char* name, const std::string& text)
{
    if (IsStorableText(text))
        e->SetAttribute(name, text.c_str());
}

// The analyser parameters under their own names (keepBlockList is a run-time switch, not stored).
TiXmlElement* AnalyzerElement(const LoudnessAnalyzerParas& a)
{
    auto* e = new TiXmlElement("LoudnessAnalyzerParas");
    for (size_t i = 0; i < a.names.size() && i < 3; ++i)
        SetText(e, ("name" + std::to_string(i)).c_str(), a.names[i]);
    e->SetAttribute("bLRAMeasure", a.bLRAMeasure ? 1 : 0);
    e->SetAttribute("bIMeasure", a.bIMeasure ? 1 : 0);
    e->SetAttribute("bMMeasure", a.bMMeasure ? 1 : 0);
    e->SetAttribute("bSMeasure", a.bSMeasure ? 1 : 0);
    e->SetAttribute("bTruePeakMeasure", a.bTruePeakMeasure ? 1 : 0);
    e->SetAttribute("comparedFlag", a.comparedFlag ? 1 : 0);
    e->SetAttribute("historyMode", a.historyMode);
    e->SetAttribute("integrationTimeMode", a.integrationTimeMode);
    SetNumber(e, "fRelativeGateThres", a.fRelativeGateThres);
    SetNumber(e, "fAbsoluteGateThres", a.fAbsoluteGateThres);
    SetNumber(e, "fRelativeGateThresLra", a.fRelativeGateThresLra);
    SetNumber(e, "fAbsoluteGateThresLra", a.fAbsoluteGateThresLra);
    SetNumber(e, "fLowerPercentileLra", a.fLowerPercentileLra);
    SetNumber(e, "fUpperPercentileLra", a.fUpperPercentileLra);
    SetNumber(e, "fIntegrationTime", a.fIntegrationTime);
    SetNumber(e, "fShortIntegrationTime", a.fShortIntegrationTime);
    SetNumber(e, "fHeadRoom", a.fHeadRoom);
    SetNumber(e, "fClipThresHoldindB", a.fClipThresHoldindB);
    SetNumber(e, "luRef", a.luRef);
    e->SetAttribute("isAbsolutScale", a.isAbsolutScale ? 1 : 0);
    return e;
}

void ReadAnalyzer(const TiXmlElement* e, LoudnessAnalyzerParas* a)
{
    a->names.resize(3);
    for (size_t i = 0; i < 3; ++i)
        Read(e, ("name" + std::to_string(i)).c_str(), &a->names[i]);
    Read(e, "bLRAMeasure", &a->bLRAMeasure);
    Read(e, "bIMeasure", &a->bIMeasure);
    Read(e, "bMMeasure", &a->bMMeasure);
    Read(e, "bSMeasure", &a->bSMeasure);
    Read(e, "bTruePeakMeasure", &a->bTruePeakMeasure);
    Read(e, "comparedFlag", &a->comparedFlag);
    Read(e, "historyMode", &a->historyMode);
    Read(e, "integrationTimeMode", &a->integrationTimeMode);
    Read(e, "fRelativeGateThres", &a->fRelativeGateThres);
    Read(e, "fAbsoluteGateThres", &a->fAbsoluteGateThres);
    Read(e, "fRelativeGateThresLra", &a->fRelativeGateThresLra);
    Read(e, "fAbsoluteGateThresLra", &a->fAbsoluteGateThresLra);
    Read(e, "fLowerPercentileLra", &a->fLowerPercentileLra);
    Read(e, "fUpperPercentileLra", &a->fUpperPercentileLra);
    Read(e, "fIntegrationTime", &a->fIntegrationTime);
    Read(e, "fShortIntegrationTime", &a->fShortIntegrationTime);
    Read(e, "fHeadRoom", &a->fHeadRoom);
    Read(e, "fClipThresHoldindB", &a->fClipThresHoldindB);
    Read(e, "luRef", &a->luRef);
    Read(e, "isAbsolutScale", &a->isAbsolutScale);
}

void WriteMeterPart(TiXmlElement* root, const LoudnessMeterSettings& m)
{
    SetText(root, "strProtectedNorm", m.standard);
    SetNumber(root, "thresLu_lop_color_UpperTolerance", m.integratedUpper);
    SetNumber(root, "thresLu_lop_color_LowerTolerance", m.integratedLower);
    SetNumber(root, "thresLu_Momentary_UpperTolerance", m.momentaryUpper);
    SetNumber(root, "thresLu_Momentary_LowerTolerance", m.momentaryLower);
    SetNumber(root, "thresLu_ShortTerm_UpperTolerance", m.shortTermUpper);
    SetNumber(root, "thresLu_ShortTerm_LowerTolerance", m.shortTermLower);
    root->LinkEndChild(AnalyzerElement(m.analyzer));
}

void ReadMeterPart(const TiXmlElement* root, LoudnessMeterSettings* m)
{
    Read(root, "strProtectedNorm", &m->standard);
    Read(root, "thresLu_lop_color_UpperTolerance", &m->integratedUpper);
    Read(root, "thresLu_lop_color_LowerTolerance", &m->integratedLower);
    Read(root, "thresLu_Momentary_UpperTolerance", &m->momentaryUpper);
    Read(root, "thresLu_Momentary_LowerTolerance", &m->momentaryLower);
    Read(root, "thresLu_ShortTerm_UpperTolerance", &m->shortTermUpper);
    Read(root, "thresLu_ShortTerm_LowerTolerance", &m->shortTermLower);
    if (const TiXmlElement* a = root->FirstChildElement("LoudnessAnalyzerParas"))
        ReadAnalyzer(a, &m->analyzer);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written through the safe save: a crash never leaves half a preset, a failure says why.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return SaveBytesSafely(path.c_str(), text.data(), text.size()) != 0;
}

// A preset name becomes a file name: path separators and the parent folder are not allowed.
bool SafePresetName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string g_currentPreset = "EBU R128";
std::string g_rememberedStandard;
} // namespace loudnesssettings

using namespace loudnesssettings;

LoudnessMeterSettings::LoudnessMeterSettings() { analyzer.names[1] = standard; }

bool LoudnessMeterSettings::operator==(const LoudnessMeterSettings& o) const
{
    return analyzer.SameAs(o.analyzer) && analyzer.isAbsolutScale == o.analyzer.isAbsolutScale &&
           integratedUpper == o.integratedUpper && integratedLower == o.integratedLower &&
           momentaryUpper == o.momentaryUpper && momentaryLower == o.momentaryLower &&
           shortTermUpper == o.shortTermUpper && shortTermLower == o.shortTermLower && standard == o.standard;
}

bool IsItuLoudnessPreset(const std::string& name) { return Upper(name).find("ITU") != std::string::npos; }

void ApplyLoudnessStandard(const std::string& name, LoudnessMeterSettings* settings)
{
    const std::string upper = Upper(name);
    const bool ebu = upper.find("EBU") != std::string::npos;
    const bool itu = !ebu && (upper.find("ITU") != std::string::npos || upper.find("ATSC") != std::string::npos);
    const bool arib = !ebu && !itu && upper.find("ARIB") != std::string::npos;
    if (!ebu && !itu && !arib)
        return;
    LoudnessMeterSettings values;
    values.standard = settings->standard;
    values.analyzer.names = settings->analyzer.names;
    if (itu)
    {
        values.analyzer.fClipThresHoldindB = -2.0f;
        values.analyzer.luRef = -24.0f;
        values.analyzer.integrationTimeMode = 1;
    }
    *settings = values;
}

std::string WriteLoudnessSettingsXml(const LoudnessSettings& s, bool normalization)
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Loudness");
    doc.LinkEndChild(root);
    if (normalization)
    {
        if (!s.meterPresetName.empty())
            SetText(root, "loudnessOsciPresetName", s.meterPresetName);
        auto* n = new TiXmlElement("LoudnessNormalizationParas");
        SetNumber(n, "shortProgramDurationInSeconds", s.normalization.shortProgramDurationInSeconds);
        n->SetAttribute("lnpFlags", s.normalization.lnpFlags);
        n->SetAttribute("truePeakAction", s.normalization.truePeakAction);
        n->SetAttribute("ofxCalculation", s.normalization.ofxCalculation);
        SetNumber(n, "lraTargetValue", s.normalization.lraTargetValue);
        n->SetAttribute("lraAction", s.normalization.lraAction);
        root->LinkEndChild(n);
        auto* c = new TiXmlElement("DynamicRangeCompressorParas");
        c->SetAttribute("processingMode", s.compressor.processingMode);
        SetNumber(c, "maximumGain", s.compressor.maximumGain);
        SetNumber(c, "limiterMaxMomentary", s.compressor.limiterMaxMomentary);
        SetNumber(c, "releaseTimeInMilliseconds", s.compressor.releaseTimeInMilliseconds);
        // A switch, stored as a number as the preset format has it.
        SetNumber(c, "releaseAdaption", s.compressor.releaseAdaption ? 1.0 : 0.0);
        root->LinkEndChild(c);
        if (!s.points.empty())
        {
            auto* points = new TiXmlElement("LC1");
            for (const auto& [key, value] : s.points)
                SetNumber(points, ("P_" + std::to_string(key)).c_str(), value);
            root->LinkEndChild(points);
        }
    }
    WriteMeterPart(root, s.meter);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    doc.Accept(&printer);
    return printer.CStr();
}

bool ReadLoudnessSettingsXml(const std::string& text, LoudnessSettings* s)
{
    TiXmlDocument doc;
    XmlParseText(&doc, text);
    if (doc.Error())
        return false;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "Loudness")
        return false;
    Read(root, "loudnessOsciPresetName", &s->meterPresetName);
    if (const TiXmlElement* n = root->FirstChildElement("LoudnessNormalizationParas"))
    {
        Read(n, "shortProgramDurationInSeconds", &s->normalization.shortProgramDurationInSeconds);
        Read(n, "lnpFlags", &s->normalization.lnpFlags);
        Read(n, "truePeakAction", &s->normalization.truePeakAction);
        Read(n, "ofxCalculation", &s->normalization.ofxCalculation);
        Read(n, "lraTargetValue", &s->normalization.lraTargetValue);
        Read(n, "lraAction", &s->normalization.lraAction);
        if (const TiXmlElement* c = root->FirstChildElement("DynamicRangeCompressorParas"))
        {
            Read(c, "processingMode", &s->compressor.processingMode);
            Read(c, "maximumGain", &s->compressor.maximumGain);
            Read(c, "limiterMaxMomentary", &s->compressor.limiterMaxMomentary);
            Read(c, "releaseTimeInMilliseconds", &s->compressor.releaseTimeInMilliseconds);
            Read(c, "releaseAdaption", &s->compressor.releaseAdaption);
        }
        if (const TiXmlElement* points = root->FirstChildElement("LC1"))
        {
            s->points.clear();
            for (const TiXmlAttribute* a = points->FirstAttribute(); a; a = a->Next())
            {
                const std::string name = a->Name();
                if (name.rfind("P_", 0) != 0 || name.size() == 2)
                    continue;
                char* end = nullptr;
                const long long key = std::strtoll(name.c_str() + 2, &end, 10);
                if (*end != '\0')
                    continue;
                s->points[static_cast<int64_t>(key)] = static_cast<float>(std::strtod(a->Value(), nullptr));
            }
        }
    }
    ReadMeterPart(root, &s->meter);
    return true;
}

std::string GetCurrentLoudnessPresetName() { return g_currentPreset; }

void SetCurrentLoudnessPresetName(const std::string& name)
{
    g_currentPreset = name;
    g_rememberedStandard.clear();
}

std::string LoudnessPresetFolder() { return GetUserContentPathString("Visualization/Loudness/").GetString(); }

std::string LoudnessNormalizationFolder() { return LoudnessPresetFolder() + "Normalization/"; }

void LoadLoudnessMeterSettings(LoudnessMeterSettings* meter)
{
    *meter = LoudnessMeterSettings{};
    if (!SafePresetName(g_currentPreset))
        return;
    LoudnessSettings read;
    if (ReadLoudnessSettingsXml(ReadTextFile(LoudnessPresetFolder() + g_currentPreset + ".xml"), &read))
        *meter = read.meter;
}

void LoadLoudnessSettings(LoudnessSettings* settings)
{
    *settings = LoudnessSettings{};
    LoadLoudnessMeterSettings(&settings->meter);
    if (!SafePresetName(g_currentPreset))
        return;
    const std::string text = ReadTextFile(LoudnessNormalizationFolder() + g_currentPreset + ".xml");
    LoudnessSettings read = *settings;
    if (!ReadLoudnessSettingsXml(text, &read))
        return;
    // A named meter preset first; the analyser parameters stored with the normalisation win.
    if (!read.meterPresetName.empty() && SafePresetName(read.meterPresetName))
    {
        LoudnessSettings named;
        if (ReadLoudnessSettingsXml(ReadTextFile(LoudnessPresetFolder() + read.meterPresetName + ".xml"), &named))
        {
            read.meter = named.meter;
            ReadLoudnessSettingsXml(text, &read);
        }
    }
    *settings = read;
}

bool SaveLoudnessNormalizationPreset(LoudnessSettings settings)
{
    return SafePresetName(g_currentPreset) &&
           WriteTextFile(LoudnessNormalizationFolder() + g_currentPreset + ".xml",
                         WriteLoudnessSettingsXml(settings, true));
}

bool SaveLoudnessMeterPreset(LoudnessSettings settings)
{
    return SafePresetName(g_currentPreset) &&
           WriteTextFile(LoudnessPresetFolder() + g_currentPreset + ".xml", WriteLoudnessSettingsXml(settings, false));
}

LoudnessAnalyzerParas GetCurrentLoudnessAnalyserParams()
{
    LoudnessMeterSettings meter;
    LoadLoudnessMeterSettings(&meter);
    g_rememberedStandard = meter.standard;
    return meter.analyzer;
}

std::string GetLoudnessPresetName()
{
    if (g_rememberedStandard.empty())
    {
        const LoudnessAnalyzerParas params = GetCurrentLoudnessAnalyserParams();
        g_rememberedStandard = params.names.size() > 1 ? params.names[1] : std::string();
    }
    return g_rememberedStandard;
}

void RefreshLoudnessPresetName()
{
    const LoudnessAnalyzerParas params = GetCurrentLoudnessAnalyserParams();
    g_rememberedStandard = params.names.size() > 1 ? params.names[1] : std::string();
}

double GetLoudnessTarget() { return GetCurrentLoudnessAnalyserParams().luRef; }

void ClearKeepObjectGain(LoudnessSettings* settings)
{
    if (settings)
        settings->normalization.lnpFlags &= ~kLnpKeepObjectGain;
}
} // namespace halmora

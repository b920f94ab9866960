#include "metering/LoudnessProtocol.h"

#include "osal/ProductInfo.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace halmora
{
namespace loudnessprotocol
{
std::atomic<int32_t> g_options{0};

// Texts go into a document declared UTF-8: control characters XML cannot carry are dropped and
// bytes that are not UTF-8 become '?', so every protocol is well-formed whatever a name holds.
std::string XmlText(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = p[i];
        if (c < 0x80)
        {
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
        {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates, values beyond the code space and the two non-characters
        // XML excludes.
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok)
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
        if (ok)
        {
            out.append(in, i, len);
            i += len;
        }
        else
        {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::string Fixed1(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", v);
    // A value on target that lands a hair below zero reads 0.0, not -0.0.
    if (std::strcmp(text, "-0.0") == 0)
        return "0.0";
    return text;
}

// "%.1f" of a converted value, or "-inf" when the stored value is not above zero (NaN too).
std::string PowerLufsText(double power) { return power > 0 ? Fixed1(PowerToLufs(power)) : "-inf"; }
std::string AmplitudeDbText(double amplitude) { return amplitude > 0 ? Fixed1(20.0 * std::log10(amplitude)) : "-inf"; }

TiXmlElement* AddElement(TiXmlNode* parent, const char* name)
{
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddTextElement(TiXmlNode* parent, const char* name, const std::string& text)
{
    AddElement(parent, name)->LinkEndChild(new TiXmlText(XmlText(text)));
}

void WriteLoudnessValueElement(TiXmlNode* parent, const char* name, double power, double target)
{
    TiXmlElement* e = AddElement(parent, name);
    e->SetAttribute("LUFS", PowerLufsText(power));
    if (target != 0 || std::isnan(target))
        e->SetAttribute("LU", power > 0 ? Fixed1(PowerToLu(power, target)) : std::string("-inf"));
}

void WriteChannels(TiXmlElement* parent, const LoudnessResults& r, bool truePeak)
{
    int32_t index = 0;
    for (const LoudnessChannelResult& c : r.channels)
    {
        TiXmlElement* e = AddElement(parent, "Channel");
        e->SetAttribute("Index", index++);
        if (!c.name.empty())
            e->SetAttribute("Name", XmlText(c.name));
        if (truePeak)
            e->SetAttribute("dBTP", AmplitudeDbText(c.truePeakMax));
        else
            e->SetAttribute("dB", AmplitudeDbText(c.samplePeakMax));
    }
}

// hh:mm:ss:mmm of a block position at the results' sample rate; positions before the start and
// rates that are not positive read as 0.
std::string BlockTime(int64_t position, int32_t sampleRate)
{
    int64_t ms = 0;
    if (sampleRate > 0 && position >= 0)
        ms = static_cast<int64_t>((static_cast<double>(position) + 0.5) * 1000.0 / sampleRate);
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

void WriteLoudnessProtocolElement(TiXmlNode* parent, const LoudnessAnalyzerParas& paras, const LoudnessResults& r)
{
    TiXmlElement* protocol = AddElement(parent, "Loudnessprotocol");
    TiXmlElement* parameters = AddElement(protocol, "Parameters");
    AddTextElement(parameters, "Norm", paras.names.size() > 1 ? paras.names[1] : std::string());
    AddTextElement(parameters, "TargetLevel", Fixed1(paras.luRef));

    TiXmlElement* results = AddElement(protocol, "Results");
    WriteLoudnessValueElement(results, "I", r.integrated, paras.luRef);
    AddElement(results, "LRA")->SetAttribute("LU", AmplitudeDbText(r.range));
    TiXmlElement* tp = AddElement(results, "TPmax");
    tp->SetAttribute("dBTP", AmplitudeDbText(r.truePeakMax));
    WriteChannels(tp, r, true);
    WriteLoudnessValueElement(results, "Mmax", r.momentaryMax, paras.luRef);
    WriteLoudnessValueElement(results, "Smax", r.shortTermMax, paras.luRef);

    if (GetLoudnessProtocolOptions() & kLoudnessProtocolWithProgressions)
    {
        TiXmlElement* history = AddElement(protocol, "History");
        for (const LoudnessBlock& b : r.blocks)
        {
            TiXmlElement* d = AddElement(history, "Data");
            d->SetAttribute("Time", BlockTime(b.position, r.sampleRate));
            d->SetAttribute("MomentaryLUFS", PowerLufsText(b.momentary));
            d->SetAttribute("ShortTermLUFS", PowerLufsText(b.shortTerm));
        }
    }
}

void WritePpmMaxElement(TiXmlNode* parent, const LoudnessResults& r)
{
    if (r.channels.empty())
        return;
    float largest = 0.0f;
    for (const LoudnessChannelResult& c : r.channels)
        largest = std::max(largest, c.samplePeakMax);
    TiXmlElement* ppm = AddElement(parent, "PPMmax");
    ppm->SetAttribute("dB", AmplitudeDbText(largest));
    WriteChannels(ppm, r, false);
}

std::string FileNameOf(const std::string& path, bool withFolder)
{
    const std::filesystem::path p(path);
    std::string name = p.filename().string();
    if (withFolder && !path.empty())
    {
        const std::string folder = p.parent_path().filename().string();
        if (!folder.empty())
            name = folder + "\\" + name;
    }
    return name;
}

// The version as "a.b.c.d 64 Bit".
std::string ProgramVersionText()
{
    std::string v;
    for (const char* c = osal::kProductVersion; *c; ++c)
        if (*c != ' ')
            v += *c == ',' ? '.' : *c;
    return v + " 64 Bit";
}

// The style-sheet instruction. TinyXML prints an unknown node as "<" value ">" untouched, so
// the path is escaped here (a quote or "?>" in it would otherwise break the document).
std::string StyleSheetInstruction(const std::string& href)
{
    std::string escaped;
    for (const char c : XmlText(href))
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return "?xml-stylesheet type=\"text/xsl\" href=\"" + escaped + "\"?";
}

bool FileThere(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

const LoudnessAnalyzerParas& DefaultParameters()
{
    static const LoudnessAnalyzerParas paras;
    return paras;
}

const LoudnessResults& DefaultResults()
{
    static const LoudnessResults results;
    return results;
}

const LoudnessProtocol_Project* ProjectAt(const LoudnessProtocolList& list, int32_t index)
{
    if (index == -1)
        index = static_cast<int32_t>(list.size()) - 1;
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

const LoudnessProtocol_Stream* StreamAt(const LoudnessProtocol_Project& project, int32_t index)
{
    if (index == -1)
        index = static_cast<int32_t>(project.streams.size()) - 1;
    if (index < 0 || index >= static_cast<int32_t>(project.streams.size()))
        return nullptr;
    return &project.streams[static_cast<size_t>(index)];
}

// libxml and libxslt report parse errors on stderr by default; the conversion answers with its
// own texts instead.
void QuietXml(void*, const char*, ...) {}
} // namespace loudnessprotocol

using namespace loudnessprotocol;

int32_t GetLoudnessProtocolOptions() { return g_options.load(std::memory_order_relaxed); }
void SetLoudnessProtocolOptions(int32_t bits)
{
    g_options.store(bits & (kLoudnessProtocolWithProgressions | kLoudnessProtocolOnly), std::memory_order_relaxed);
}
bool LoudnessProtocolWanted() { return GetLoudnessProtocolOptions() != 0; }

void LoudnessProtocol_Stream::Write(TiXmlNode* streamElement) const
{
    TiXmlElement* list = AddElement(streamElement, "FileName");
    const int32_t last = files.empty() ? -1 : files.rbegin()->first;
    for (int32_t number = 0; number <= last; ++number)
    {
        const auto found = files.find(number);
        TiXmlElement* f = AddElement(list, "File");
        f->SetAttribute("number", number);
        f->SetAttribute("FileName", found == files.end() ? std::string() : XmlText(FileNameOf(found->second, nameWithFolder)));
    }
    WriteLoudnessProtocolElement(streamElement, parameters, results);
    WritePpmMaxElement(streamElement, results);
}

void LoudnessProtocol_Project::Write(TiXmlNode* parent) const
{
    TiXmlElement* file = AddElement(parent, "File");
    if (!projectPath.empty())
    {
        const std::filesystem::path p(projectPath);
        AddTextElement(file, "ProjectName", p.filename().string());
        std::string folder = p.parent_path().string();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        AddTextElement(file, "ProjectPath", folder);
    }
    int32_t index = 0;
    for (const LoudnessProtocol_Stream& s : streams)
    {
        TiXmlElement* stream = AddElement(file, "Stream");
        stream->SetAttribute("number", index++);
        s.Write(stream);
    }
}

const LoudnessAnalyzerParas& LoudnessProtocol_Project::GetParameters(int32_t stream) const
{
    const LoudnessProtocol_Stream* s = StreamAt(*this, stream);
    return s ? s->parameters : DefaultParameters();
}

const LoudnessResults& LoudnessProtocol_Project::GetResults(int32_t stream) const
{
    const LoudnessProtocol_Stream* s = StreamAt(*this, stream);
    return s ? s->results : DefaultResults();
}

int32_t AddProtocolProject(LoudnessProtocolList& list, const std::string& path)
{
    list.emplace_back().projectPath = path;
    return static_cast<int32_t>(list.size()) - 1;
}

bool AppendProtocolProjects(LoudnessProtocolList& target, const LoudnessProtocolList& source)
{
    if (&target == &source)
    {
        const LoudnessProtocolList copy = source;
        target.insert(target.end(), copy.begin(), copy.end());
    }
    else
        target.insert(target.end(), source.begin(), source.end());
    return true;
}

bool SetStreamFile(LoudnessProtocol_Stream& stream, int32_t number, const std::string& path, bool nameWithFolder)
{
    stream.files[number] = path;
    stream.nameWithFolder = nameWithFolder;
    return true;
}

LoudnessProtocol_Project& GetLastProtocolProject(LoudnessProtocolList& list)
{
    static LoudnessProtocol_Project empty;
    if (list.empty())
    {
        empty = LoudnessProtocol_Project();
        return empty;
    }
    return list.back();
}

LoudnessProtocol_Stream& GetLastProtocolStream(LoudnessProtocol_Project& project)
{
    static LoudnessProtocol_Stream empty;
    if (project.streams.empty())
    {
        empty = LoudnessProtocol_Stream();
        return empty;
    }
    return project.streams.back();
}

LoudnessProtocol_Stream& AddProtocolStream(LoudnessProtocol_Project& project, const LoudnessAnalyzerParas& parameters,
                                           const LoudnessResults& results)
{
    LoudnessProtocol_Stream& s = project.streams.emplace_back();
    s.parameters = parameters;
    s.results = results;
    return s;
}

const LoudnessAnalyzerParas& GetProtocolParameters(const LoudnessProtocolList& list, int32_t project, int32_t stream)
{
    const LoudnessProtocol_Project* p = ProjectAt(list, project);
    return p ? p->GetParameters(stream) : DefaultParameters();
}

const LoudnessResults& GetProtocolResults(const LoudnessProtocolList& list, int32_t project, int32_t stream)
{
    const LoudnessProtocol_Project* p = ProjectAt(list, project);
    return p ? p->GetResults(stream) : DefaultResults();
}

std::string MakeProtocolFilePath(const std::string& audioPath, const std::string& extension)
{
    std::string ext = extension;
    if (!ext.empty() && ext.front() != '.')
        ext.insert(ext.begin(), '.');
    // A file without an extension simply gets the protocol's one appended.
    return audioPath + ext;
}

std::string GetProtocolStyleSheet(int32_t kind)
{
    if (kind != 0 && kind != 1)
        return {};
    const std::string name =
        std::string("Visualization/XSLT/") + (kind == 0 ? "bounce_protocol_txt.xsl" : "bounce_protocol_html.xsl");
    char buffer[4096] = {};
    GetUserContentPath(name.c_str(), buffer, CONTENT_FXPRESETS);
    if (FileThere(buffer))
        return buffer;
    const std::string installed = osal::ProgramFolder() + name;
    return FileThere(installed) ? installed : std::string();
}

void WriteProtocolDocument(const LoudnessProtocolList& list, TiXmlNode* document, int32_t projectIndex)
{
    // The texts are UTF-8, and the declaration says so.
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    const std::string html = GetProtocolStyleSheet(1);
    if (!html.empty())
    {
        auto* instruction = new TiXmlUnknown();
        instruction->SetValue(StyleSheetInstruction(html));
        document->LinkEndChild(instruction);
    }
    TiXmlElement* root = AddElement(document, "Protocol");
    AddTextElement(root, "ProgramName", GetProgramText(179, "Halmora"));
    AddTextElement(root, "ProgramVersion", ProgramVersionText());
    if (projectIndex == -1)
    {
        for (const LoudnessProtocol_Project& p : list)
            p.Write(root);
    }
    else if (projectIndex >= 0 && projectIndex < static_cast<int32_t>(list.size()))
        list[static_cast<size_t>(projectIndex)].Write(root);
}

std::string PrintProtocolDocument(const LoudnessProtocolList& list, int32_t projectIndex)
{
    TiXmlDocument doc;
    WriteProtocolDocument(list, &doc, projectIndex);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    doc.Accept(&printer);
    return printer.Str();
}

bool SaveLoudnessProtocol(const LoudnessProtocolList& list, const std::string& audioPath, int32_t projectIndex,
                          const std::string& extension)
{
    TiXmlDocument doc;
    WriteProtocolDocument(list, &doc, projectIndex);
    return doc.SaveFile(MakeProtocolFilePath(audioPath, extension));
}

void ConvertLoudnessProtocolToText(const LoudnessProtocolList& list, std::string* text)
{
    TransformXmlWithXslt(text, PrintProtocolDocument(list, -1), GetProtocolStyleSheet(0));
}

void TransformXmlWithXslt(std::string* text, const std::string& xml, const std::string& styleSheetPath)
{
    text->clear();
    if (!FileThere(styleSheetPath))
    {
        *text = xml;
        return;
    }
    xmlSetGenericErrorFunc(nullptr, QuietXml);
    xsltSetGenericErrorFunc(nullptr, QuietXml);
    // Neither the document nor the style sheet may reach the network or write files.
    constexpr int kParse = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "protocol.xml", nullptr, kParse);
    if (!doc)
    {
        *text = "Error loading XML : " + xml + "\n";
        return;
    }
    xmlDocPtr sheetDoc = xmlReadFile(styleSheetPath.c_str(), nullptr, kParse);
    xsltStylesheetPtr sheet = sheetDoc ? xsltParseStylesheetDoc(sheetDoc) : nullptr;
    if (!sheet)
    {
        if (sheetDoc)
            xmlFreeDoc(sheetDoc);
        xmlFreeDoc(doc);
        *text = "Error loading XML file : " + styleSheetPath + "\n";
        return;
    }
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    xsltTransformContextPtr ctxt = xsltNewTransformContext(sheet, doc);
    if (!prefs || !ctxt)
    {
        *text = "Creating XML processor failed - out of memory.\n";
    }
    else
    {
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetCtxtSecurityPrefs(prefs, ctxt);
        xmlDocPtr result = xsltApplyStylesheetUser(sheet, doc, nullptr, nullptr, nullptr, ctxt);
        if (!result || ctxt->state != XSLT_STATE_OK)
            *text = "Transforming XSL style sheet failed.";
        else
        {
            xmlChar* out = nullptr;
            int size = 0;
            if (xsltSaveResultToString(&out, &size, result, sheet) != 0)
                *text = "Transforming XSL style sheet returns false.";
            else if (out)
                text->assign(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
            xmlFree(out);
        }
        if (result)
            xmlFreeDoc(result);
    }
    if (ctxt)
        xsltFreeTransformContext(ctxt);
    if (prefs)
        xsltFreeSecurityPrefs(prefs);
    xsltFreeStylesheet(sheet); // frees sheetDoc
    xmlFreeDoc(doc);
}
} // namespace halmora

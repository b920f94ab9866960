#include "model/neighbours/ContentLevelParts.h"

#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/Iterators.h"

#include "osal/XmlAttributes.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <vector>

namespace content_level_detail
{
halmora::model::ContentEndFn g_contentEnd = halmora::model::ContentEndOfTracks;

double PositionToMs(int64_t position, LONG rate)
{
    // A project without a rate counts as 44100 Hz, as everywhere in the time units.
    const double r = rate > 0 ? static_cast<double>(rate) : 44100.0;
    return static_cast<double>(position) * 1000.0 / r;
}

TiXmlElement* TimecodeElement(const char* name, double milliseconds)
{
    auto* outer = new TiXmlElement(name);
    auto* timecode = new TiXmlElement("timecode");
    timecode->LinkEndChild(new TiXmlText(FormatContentLevelTimecode(milliseconds)));
    outer->LinkEndChild(timecode);
    return outer;
}

TiXmlElement* InnerPart(double startMs, double durationMs, char level)
{
    auto* part = new TiXmlElement("part");
    part->LinkEndChild(TimecodeElement("partStartTime", startMs));
    part->LinkEndChild(TimecodeElement("partDuration", durationMs));
    auto* attribute = new TiXmlElement("technicalAttributeByte");
    attribute->SetAttribute("typeLabel", "ContentLevel");
    const char text[2] = {level, '\0'};
    attribute->LinkEndChild(new TiXmlText(text));
    part->LinkEndChild(attribute);
    return part;
}
} // namespace content_level_detail

std::string FormatContentLevelTimecode(double milliseconds)
{
    if (!(milliseconds > 0.0))
        milliseconds = 0.0; // a marker before the project start (or NaN) counts from 0
    int64_t seconds = static_cast<int64_t>(std::floor(milliseconds / 1000.0));
    int64_t fraction = std::llround((milliseconds - static_cast<double>(seconds) * 1000.0) * 100.0);
    if (fraction >= 100000)
    {
        // Rounding reached the next second: carry instead of writing six digits.
        fraction -= 100000;
        ++seconds;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld:%05lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(fraction));
    return text;
}

void WriteContentLevelParts(ProjektInfo* projekt, AdmMetadataDocument* document)
{
    using namespace content_level_detail;
    if (!projekt || !document)
        return;
    TiXmlDocument xml;
    XmlParseText(&xml, document->GetMetadataXml());
    if (xml.Error())
        return;
    TiXmlElement* root = xml.FirstChildElement("ebuCoreMain");
    TiXmlElement* core = root ? root->FirstChildElement("coreMetadata") : nullptr;
    if (!core)
        return;

    auto* outer = new TiXmlElement("part");
    outer->SetAttribute("partName", "ContentLevelClips");
    const std::regex label("L[1-5]+", std::regex::ECMAScript);
    bool any = false;
    for (MleIterator it(projekt, true); it.current; it.Advance())
    {
        MarkerListEntry* marker = it.current;
        const char* name = marker->mle_Name ? marker->mle_Name : marker->mle_NameBuffer;
        if (!std::regex_match(name, label))
            continue;
        auto* next = static_cast<MarkerListEntry*>(GetSucc(marker));
        const int64_t end = next ? next->mle_Position : g_contentEnd(projekt, 0);
        const double startMs = PositionToMs(marker->mle_Position, projekt->pi_SampleRate);
        const double lengthMs = PositionToMs(end - marker->mle_Position, projekt->pi_SampleRate);
        outer->LinkEndChild(InnerPart(startMs, lengthMs, name[std::strlen(name) - 1]));
        any = true;
    }
    if (!any)
    {
        delete outer;
        return;
    }
    core->LinkEndChild(outer);
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    xml.Accept(&printer);
    document->SetMetadataXml(printer.Str());
}

namespace halmora::model
{
ContentEndFn InstallContentEndService(ContentEndFn fn)
{
    const ContentEndFn previous = content_level_detail::g_contentEnd;
    content_level_detail::g_contentEnd = fn ? fn : ContentEndOfTracks;
    return previous;
}

int64_t ContentEndOfTracks(ProjektInfo* projekt, DWORD)
{
    int64_t end = 0;
    if (!projekt)
        return 0;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
    {
        auto* track = static_cast<SampleInfo*>(t);
        if (auto* last = static_cast<PlayListEntry*>(GetTail(&track->si_Objects)))
            end = std::max(end, last->ple_EndZeit);
    }
    return end;
}
} // namespace halmora::model

#include "dsp/DspHostRoutines.h"

#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "model/base/seams/PlaybackServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace halmora
{
namespace
{
constexpr size_t kNamePartLimit = 255;

// The name part of a path: after the last separator, before the last dot.
struct PathParts
{
    size_t nameStart = 0;
    size_t nameEnd = 0; // the extension's dot, or the end
};

PathParts SplitNamePart(const std::string& path)
{
    PathParts parts;
    const size_t slash = path.find_last_of("/\\");
    parts.nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    parts.nameEnd = dot == std::string::npos || dot < parts.nameStart ? path.size() : dot;
    return parts;
}

// The position of the tag's "#" in the name part, or npos when the name has no tag.
size_t RateTagStart(const std::string& name)
{
    const size_t khz = name.rfind("kHz");
    const size_t hash = name.rfind('#');
    if (khz == std::string::npos || hash == std::string::npos || hash > khz)
        return std::string::npos;
    const size_t between = khz - hash - 1;
    return between >= 1 && between <= 3 ? hash : std::string::npos;
}

std::string NamePartOf(const char* path)
{
    const std::string p(path);
    const PathParts parts = SplitNamePart(p);
    return p.substr(parts.nameStart, std::min(parts.nameEnd - parts.nameStart, kNamePartLimit));
}

bool EndsWithFS(const char* name) { return name && std::strlen(name) >= 2 && std::strcmp(name + std::strlen(name) - 2, "FS") == 0; }

void SetRangeEnd(ProjektInfo* projekt, int64_t position, bool left)
{
    if (!projekt)
        return;
    (left ? projekt->pi_RangeInfo.ri_Left : projekt->pi_RangeInfo.ri_Right) = position;
}
} // namespace

bool HasRateTag(const char* name)
{
    if (!name || !*name)
        return false;
    return RateTagStart(NamePartOf(name)) != std::string::npos;
}

bool StripRateTag(char* path, bool testOnly)
{
    if (!path || !*path)
        return false;
    std::string p(path);
    const PathParts parts = SplitNamePart(p);
    if (parts.nameEnd - parts.nameStart > kNamePartLimit)
        return false;
    const size_t tag = RateTagStart(p.substr(parts.nameStart, parts.nameEnd - parts.nameStart));
    if (tag == std::string::npos)
        return false;
    if (testOnly)
        return true;
    // Folder, the name part cut before the "#", and the extension; never longer than before.
    const std::string rebuilt = p.substr(0, parts.nameStart + tag) + p.substr(parts.nameEnd);
    std::memcpy(path, rebuilt.c_str(), rebuilt.size() + 1);
    return true;
}

bool AppendLineBreak(const char* path)
{
    if (!path || !*path)
        return false;
    FILE* file = std::fopen(path, "ab");
    if (!file)
        return false;
    const bool written = std::fputs("\r\n", file) >= 0;
    return std::fclose(file) == 0 && written;
}

bool NameEndsWithFS(const MarkerListEntry* marker) { return marker && EndsWithFS(marker->mle_Name); }

bool ObjectNameEndsWithFS(const PlayListEntry* object)
{
    return object && EndsWithFS(GetPlayListEntryName(object, 0));
}

int32_t GetPlayProjektSampleRate()
{
    const ProjektInfo* projekt = halmora::seams::Playback().playProjekt(0);
    return projekt && projekt->pi_SampleRate > 0 ? projekt->pi_SampleRate : 44100;
}

void TogglePlaybackForHost(ProjektInfo* projekt, int32_t flagA, int32_t flagB)
{
    halmora::seams::Playback().togglePlayback(projekt, flagA, flagB);
}

void SetProjektRangeLeft(ProjektInfo* projekt, int32_t, int64_t position) { SetRangeEnd(projekt, position, true); }
void SetProjektRangeRight(ProjektInfo* projekt, int32_t, int64_t position) { SetRangeEnd(projekt, position, false); }

int32_t ConvertViewFlags(int32_t bits)
{
    static constexpr int32_t kSourceBit[6] = {3, 4, 0, 1, 5, 2};
    int32_t result = 0;
    for (int32_t i = 0; i < 6; ++i)
        if (bits & (1 << kSourceBit[i]))
            result |= 1 << i;
    return result;
}

int32_t ValidateSubKind(int32_t v) { return v >= 1 && v <= 11 ? v : 0; }

int32_t ValidateCharset(int32_t v)
{
    static constexpr int32_t kCharsets[] = {0, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255};
    for (const int32_t c : kCharsets)
        if (v == c)
            return v;
    return 1;
}

int32_t GetEffectValueLimit() { return 16384; }
} // namespace halmora

#include "tracks/TrackFileNames.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordNames.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace halmora::tracks
{
namespace
{
int32_t g_recordFileNamePattern = 0;
constexpr uint32_t kTrackRecordArmed = 0x100;
constexpr size_t kTitleCapacity = 256;

// The project's file title: its name without folder and extension.
std::string TrackFileNamesProjectTitle(const ProjektInfo* projekt)
{
    std::string name = projekt->pi_Name;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Cuts a text to at most `bytes` bytes without splitting a UTF-8 character.
void TrackFileNamesCut(std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

std::string TrackFileNamesTwoDigits(int32_t number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", number);
    return buffer;
}

bool TrackFileNamesTaken(ProjektInfo* projekt, SampleInfo* self, const char* name, bool onlyBefore)
{
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* t = static_cast<SampleInfo*>(n);
        if (t == self)
        {
            if (onlyBefore)
                return false;
            continue;
        }
        if (strcasecmp(t->si_RecordName, name) == 0)
            return true;
    }
    return false;
}

void TrackFileNamesStore(SampleInfo* track, std::string title)
{
    MakeFileNameSafe(title.data());
    // ".wav" and the terminator must fit.
    TrackFileNamesCut(title, sizeof track->si_RecordName - 5);
    std::snprintf(track->si_RecordName, sizeof track->si_RecordName, "%s.wav", title.c_str());
}
} // namespace

int32_t GetRecordFileNamePattern() { return g_recordFileNamePattern; }
void SetRecordFileNamePattern(int32_t pattern) { g_recordFileNamePattern = pattern; }

void MakeFileNameSafe(char* text)
{
    for (; text && *text; ++text)
        if (*text == ' ' || *text == '.' || *text == '/' || *text == ':' || *text == '\\')
            *text = '_';
}

void BuildTrackFileName(ProjektInfo* projekt, int32_t pattern, const char* prefix, SampleInfo* only)
{
    if (!projekt || pattern == kRecordNamesUnchanged || pattern < 0 || pattern > 8)
        return;
    std::string head = prefix ? prefix : TrackFileNamesProjectTitle(projekt);
    TrackFileNamesCut(head, kTitleCapacity - 1);
    bool singleTrack = false;
    if (pattern == 7 || pattern == 8)
    {
        int32_t audio = 0, midi = 0, mono = 0, channels = 0;
        CountRecordTracks(projekt, 0, &audio, &midi, &mono, &channels);
        singleTrack = audio == 1;
    }
    const char* takeText = (pattern == 7 || pattern == 8) ? GetTakeNameBuffer(projekt) : "";
    const std::string take = takeText ? takeText : "";
    int32_t number = 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        ++number;
        if (only && track != only)
            continue;
        const std::string name = track->si_Name ? track->si_Name : "";
        const std::string nn = TrackFileNamesTwoDigits(number);
        std::string title;
        switch (pattern)
        {
        case 0:
        case 1: title = head + "_" + nn; break;
        case 3: title = name; break;
        case 4: title = nn + "_" + name; break;
        case 5: title = head + "_" + name; break;
        case 6: title = head + "_" + nn + "_" + name; break;
        case 7: title = singleTrack && (track->si_TrackFlags & kTrackRecordArmed) ? take : nn + "_" + take; break;
        case 8: title = singleTrack && (track->si_TrackFlags & kTrackRecordArmed) ? take : name + "_" + take; break;
        default: break;
        }
        TrackFileNamesCut(title, kTitleCapacity - 1);
        if (pattern != 3)
            TrackFileNamesStore(track, title);
        else
        {
            MakeFileNameSafe(title.data());
            TrackFileNamesCut(title, sizeof track->si_RecordName - 16);
            std::string candidate = title + ".wav";
            for (int32_t k = 2; TrackFileNamesTaken(projekt, track, candidate.c_str(), only == nullptr); ++k)
                candidate = title + std::to_string(k) + ".wav";
            std::snprintf(track->si_RecordName, sizeof track->si_RecordName, "%s", candidate.c_str());
        }
        if (only)
            break;
    }
}
} // namespace halmora::tracks

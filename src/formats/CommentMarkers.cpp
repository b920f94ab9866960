#include "formats/CommentMarkers.h"

#include "formats/MarkerRecords.h"
#include "formats/ReaderDispatch.h"
#include "formats/RiffMetadata.h"
#include "formats/VideoExport.h"
#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace commentmarkers_detail
{
struct LoopField
{
    const char* name;
    int32_t offset;
    int32_t width; // 4 or 2: a number; otherwise a text field of that many bytes
};
constexpr LoopField kLoopFields[] = {
    {"_YQKELVO_Version", 0, 4},          {"_YQKELVO_BG", 4, 4},
    {"_YQKELVO_FG", 8, 4},               {"_YQKELVO_TextColor", 12, 4},
    {"_YQKELVO_BPMInt", 16, 4},          {"_YQKELVO_BPMFrc", 20, 4},
    {"_YQKELVO_IconNumber", 32, 2},      {"_YQKELVO_Harmony", 34, 30},
    {"_YQKELVO_InstGroup", 64, 30},      {"_YQKELVO_InstSubGroup", 94, 30},
    {"_YQKELVO_TSAlgoInfo", 124, 4},     {"_YQKELVO_BPMIntPatchVexo", 128, 4},
    {"_YQKELVO_BPMFrcPatchVexo", 132, 4}, {"_YQKELVO_HarmonyPatchVexo", 136, 32},
    {"_YQKELVO_BPMIntPatchAuto", 168, 4}, {"_YQKELVO_BPMFrcPatchAuto", 172, 4},
};
constexpr size_t kCommentLimit = 255;

// A decimal number at the start of the text (after blanks); `end` past its digits.
bool LeadingNumber(const char* text, int64_t* value, const char** end)
{
    char* stop = nullptr;
    const long long v = std::strtoll(text, &stop, 10);
    if (stop == text)
        return false;
    *value = v;
    *end = stop;
    return true;
}

// "Marker" followed by nothing but a decimal number, case as written.
bool IsMarkerName(const char* name)
{
    if (std::strncmp(name, "Marker", 6) != 0 || !name[6])
        return false;
    for (const char* p = name + 6; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

void MakeMarker(ProjektInfo* projekt, int64_t position, const char* name, bool beat, int32_t* made)
{
    MarkerListEntry* marker = halmora::formats::AddImportedMarker(projekt, position, name);
    if (!marker)
        return;
    if (beat)
        marker->mle_Flags |= halmora::formats::kBeatMarkerFlag;
    *made = 1;
}
} // namespace commentmarkers_detail

namespace cmd = commentmarkers_detail;

namespace halmora::formats
{
void SetCommentTag(CommentTagList& tags, const char* key, const char* value)
{
    if (!key)
    {
        tags.clear();
        return;
    }
    for (auto& tag : tags)
        if (strcasecmp(tag.first.c_str(), key) == 0)
        {
            tag.second = value ? value : "";
            return;
        }
    tags.emplace_back(key, value ? value : "");
}

int32_t ParseLoopComment(uint8_t* record, const char* name, const char* value)
{
    if (!record || !name || !value)
        return 0;
    for (const auto& field : cmd::kLoopFields)
    {
        if (std::strcmp(name, field.name) != 0)
            continue;
        if (field.width == 4 || field.width == 2)
        {
            unsigned number = 0;
            if (std::sscanf(value, "%u", &number) != 1)
                return 0;
            if (field.width == 2)
            {
                const auto v = static_cast<uint16_t>(number);
                std::memcpy(record + field.offset, &v, 2);
            }
            else
            {
                const auto v = static_cast<uint32_t>(number);
                std::memcpy(record + field.offset, &v, 4);
            }
            return 1;
        }
        const size_t n = std::min(std::strlen(value), static_cast<size_t>(field.width - 1));
        std::memset(record + field.offset, 0, static_cast<size_t>(field.width));
        std::memcpy(record + field.offset, value, n);
        return 1;
    }
    return 0;
}
} // namespace halmora::formats

int32_t ImportCommentMarkers(ProjektInfo* projekt, const char* path)
{
    if (!projekt || !path || !path[0])
        return 0;
    int32_t kind = 0;
    std::unique_ptr<AudioReader2> reader(CreateAudioReader(path, &kind, false, false));
    if (!reader || InitAudioReader(reader.get(), path, nullptr, 0, nullptr) != S_OK)
        return 0;
    AudioFormatInfo info{};
    if (reader->GetFormat(&info, 0) != S_OK)
        return 0;
    uint8_t loop[halmora::formats::kLoopDataBytes] = {};
    bool loopSeen = false;
    int32_t version = 1;
    int32_t made = 0;
    for (int32_t i = 0; i < info.tagCount && info.tags; ++i)
    {
        const char* comment = info.tags[i] ? info.tags[i] : "";
        const std::string whole(comment, std::min(std::strlen(comment), cmd::kCommentLimit));
        const size_t equals = whole.find('=');
        const std::string name = whole.substr(0, equals);
        std::string value;
        if (equals != std::string::npos)
        {
            const char* after = std::strchr(comment, '=') + 1;
            value.assign(after, std::min(std::strlen(after), cmd::kCommentLimit));
        }
        int64_t number = 0;
        const char* rest = nullptr;
        if (strcasecmp(name.c_str(), "_MarkerListVersion") == 0)
        {
            if (cmd::LeadingNumber(value.c_str(), &number, &rest) && number >= 1)
                version = static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
        }
        else if (strcasecmp(name.c_str(), "_MarkerCount") == 0)
        {
            // Written for other readers; the markers are counted as they come.
        }
        else if (cmd::IsMarkerName(name.c_str()))
        {
            if (!cmd::LeadingNumber(value.c_str(), &number, &rest) || number < INT32_MIN || number > INT32_MAX)
                continue;
            if (version == 2)
            {
                const char* markerName = *rest == ' ' ? rest + 1 : rest;
                cmd::MakeMarker(projekt, number, markerName, strcasecmp(markerName, "Beat") == 0, &made);
            }
            else if (number >= 0)
            {
                const char* word = *rest == ' ' ? rest + 1 : rest;
                cmd::MakeMarker(projekt, number, "", strncasecmp(word, "Beat", 4) == 0 && (word[4] == 0 || word[4] == ' '),
                                &made);
            }
        }
        else if (halmora::formats::ParseLoopComment(loop, name.c_str(), value.c_str()))
            loopSeen = true;
    }
    reader.reset();
    if (loopSeen)
        ApplyMusicalRecord(projekt, loop);
    return made;
}

int32_t WriteMarkersAsTags(ProjektInfo* projekt, VideoExport2* writer, bool rangeOnly)
{
    if (!projekt || !writer)
        return 0;
    const RangeInfo range = projekt->pi_RangeInfo;
    const bool limit = rangeOnly && range.ri_Left < range.ri_Right;
    int32_t count = 0;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
    {
        const auto* m = static_cast<MarkerListEntry*>(n);
        if (m->mle_Kind == MLE_KIND_MARKER && (!limit || (m->mle_Position >= range.ri_Left && m->mle_Position < range.ri_Right)))
            ++count;
    }
    char text[32];
    writer->SetTag("_MarkerListVersion", "2");
    halmora::Format(text, sizeof text, "%d", count);
    writer->SetTag("_MarkerCount", text);
    int32_t number = 0;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
    {
        const auto* m = static_cast<MarkerListEntry*>(n);
        if (m->mle_Kind != MLE_KIND_MARKER)
            continue;
        ++number; // markers left out keep their numbers: the names may have gaps
        if (limit && (m->mle_Position < range.ri_Left || m->mle_Position >= range.ri_Right))
            continue;
        char name[32];
        halmora::Format(name, sizeof name, "Marker%d", number);
        const std::string value = std::to_string(m->mle_Position - (limit ? range.ri_Left : 0)) + " "
                                  + (m->mle_Name ? m->mle_Name : "");
        writer->SetTag(name, value.c_str());
    }
    return count;
}

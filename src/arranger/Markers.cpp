#include "arranger/Markers.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/ArrangerServices.h"
#include "osal/ProgramText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "edit/ViewSections.h"
#include "model/seams/TempoServices.h"
#include "recording/RecordTrackSwitches.h"
#include "osal/seams/AppServices.h"
#include "playback/PlayState.h"
#include "model/projects/MarkerOrder.h"


namespace
{
constexpr DWORD kMkSecondRow = 0x100;
constexpr DWORD kMkSpecial = 0x200 | 0x400 | 0x800;
constexpr DWORD kMkAllSpecial = 0x1E00;
constexpr DWORD kMkLowerHalf = 0x6000;
constexpr DWORD kMkFilterHidden = 0x100000;
constexpr DWORD kMkViewHidden = 0x200000;
constexpr DWORD kMkGridBar = 0x10000;
constexpr DWORD kMkGridQuarter = 0x20000;
constexpr DWORD kMkSecondSection = 0x8;   // mle_PartWord
constexpr DWORD kMkCdTrackRange = 0x200;  // mle_PartWord of a range entry
constexpr DWORD kMkKeptVisible = 0x10;    // mle_DisplayFlags
constexpr DWORD kMkCutMode = 0x100000;    // pi_Flags: source/destination mode
constexpr int32_t kMkUndoText = 513;
constexpr int32_t kMkDefaultNameText = 21321;
constexpr int32_t kMkRenameTitle = 2133;
constexpr int32_t kSettingPatcher = 307;

struct MarkerMemory
{
    std::string defaultName;
    int32_t nextNumber[2] = {1, 1}; // normal work, recording
    std::string lastSuffix;
    bool jumped = false;
};
MarkerMemory& Memory()
{
    static MarkerMemory memory;
    return memory;
}

template <typename F> MarkerListEntry* MkFind(ProjektInfo* projekt, int32_t list, F match)
{
    if (!projekt)
        return nullptr;
    int32_t count = 0;
    for (ListNode* n = GetHead(&projekt->pi_Markers[list]); n && count < projekt->pi_MarkerCount[list];
         n = GetSucc(n), ++count)
        if (match(static_cast<MarkerListEntry*>(n)))
            return static_cast<MarkerListEntry*>(n);
    return nullptr;
}

const char* MkName(const MarkerListEntry* m) { return m->mle_Name ? m->mle_Name : m->mle_NameBuffer; }
bool MkCutMode(const ProjektInfo* p) { return (p->pi_Flags & kMkCutMode) != 0; }

void MkSetGridKind(MarkerListEntry* m)
{
    const char* name = MkName(m);
    m->mle_Flags &= ~(kMkGridBar | kMkGridQuarter);
    auto is = [name](const char* word) {
        const size_t n = std::strlen(word);
        if (std::strlen(name) != n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    };
    if (is("Bar"))
        m->mle_Flags |= kMkGridBar;
    else if (is("Quar"))
        m->mle_Flags |= kMkGridQuarter;
}

void MkFinish(ProjektInfo* p, MarkerListEntry* m, bool atPlayPosition, bool withUndo)
{
    MkSetGridKind(m);
    if (p->pi_Kind == PI_KIND_ZEZ && !(p->pi_Flags & PI_F_WAVE_VIEW))
        ++p->pi_Changes;
    (void)atPlayPosition;
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTimeRulers));
    if (withUndo)
        CreateUndoProjekt(p, kMkUndoText, 0, 0, nullptr);
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTitle));
}

const std::string& MkDefaultName()
{
    std::string& name = Memory().defaultName;
    if (name.empty())
        name = GetProgramText(kMkDefaultNameText, "Marker");
    return name;
}

int64_t MkCdBase(ProjektInfo* p, ProjektInfo* other, const MarkerListEntry* track, double factor, bool raw,
                 int32_t* flag)
{
    const int64_t start = static_cast<int64_t>(std::llround(static_cast<double>(track->mle_Further) * factor));
    return raw ? start : SubtractPositionOffset(other, start, p->pi_SampleRate, flag);
}
} // namespace

MarkerListEntry* NewMarkerEntry(ProjektInfo* projekt, int64_t position, const char* name, int32_t list)
{
    if (!projekt || list < 0 || list > 1)
        return nullptr;
    MarkerListEntry* m = CreateMarkerListEntry();
    if (!m)
        return nullptr;
    m->mle_Position = m->mle_End = position;
    SetMarkerName(m, name ? name : "");
    InsertMarkerSorted(projekt, m, list);
    return m;
}

MarkerListEntry* IsMarkerListed(ProjektInfo* projekt, const MarkerListEntry* entry)
{
    if (!entry)
        return nullptr;
    for (int32_t list = 0; list < 2; ++list)
        if (MarkerListEntry* m = MkFind(projekt, list, [entry](const MarkerListEntry* c) { return c == entry; }))
            return m;
    return nullptr;
}

MarkerListEntry* FindMarkerByName(ProjektInfo* projekt, const char* name)
{
    if (!name)
        return nullptr;
    return MkFind(projekt, 0, [name](const MarkerListEntry* m) { return std::strcmp(MkName(m), name) == 0; });
}

MarkerListEntry* FindMarkerByNameInSection(ProjektInfo* projekt, const char* name, bool prefix, bool includeSpecial)
{
    if (!projekt || !name)
        return nullptr;
    const size_t length = prefix ? std::strlen(name) : 0;
    return MkFind(projekt, 0, [&](const MarkerListEntry* m) {
        const char* own = MkName(m);
        bool match;
        if (length == 0 || ((m->mle_Flags & kMkSpecial) && !includeSpecial))
            match = std::strcmp(own, name) == 0;
        else
            match = std::strncmp(own, name, length) == 0 && !std::isdigit(static_cast<unsigned char>(own[length]));
        return match && IsMarkerVisibleInSection(projekt, m, projekt->pi_ActivePane);
    });
}

MarkerListEntry* FindNumberedMarker(ProjektInfo* projekt, int32_t number, int32_t mode)
{
    if (!projekt)
        return nullptr;
    if (mode == 2)
    {
        int32_t seen = 0;
        return MkFind(projekt, 0, [&](const MarkerListEntry* m) {
            return (m->mle_Flags & MLE_FLAG_CD_TRACK) && ++seen == number;
        });
    }
    const std::string text = std::to_string(number);
    if (MarkerListEntry* m = FindMarkerByNameInSection(projekt, text.c_str(), false, mode != 0))
        return m;
    return FindMarkerByNameInSection(projekt, text.c_str(), true, mode != 0);
}

MarkerListEntry* GotoNumberedMarker(ProjektInfo* projekt, int32_t number, int32_t mode)
{
    MarkerListEntry* m = FindNumberedMarker(projekt, number, mode);
    if (!m)
        return nullptr;
    Memory().jumped = true;
    projekt->pi_CurrentMarker = m;
    halmora::edit::CenterViewOnPosition(projekt, nullptr, m->mle_Position, true, false);
    return m;
}

bool TakeMarkerJumped()
{
    const bool jumped = Memory().jumped;
    Memory().jumped = false;
    return jumped;
}

MarkerListEntry* FindMarkerByKindNear(ProjektInfo* projekt, int64_t position, int32_t direction, int32_t kind,
                                      int32_t secondKind)
{
    if (!projekt)
        return nullptr;
    auto kindMatches = [&](const MarkerListEntry* m) {
        return m->mle_Kind == kind || (secondKind != -1 && m->mle_Kind == secondKind);
    };
    const int32_t limit = projekt->pi_MarkerCount[0];
    int32_t count = 0;
    if (direction > 0)
    {
        for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n && count < limit; n = GetSucc(n), ++count)
            if (static_cast<MarkerListEntry*>(n)->mle_Position > position && kindMatches(static_cast<MarkerListEntry*>(n)))
                return static_cast<MarkerListEntry*>(n);
        return nullptr;
    }
    for (ListNode* n = GetTail(&projekt->pi_Markers[0]); n && count < limit; n = GetPred(n), ++count)
    {
        const auto* m = static_cast<MarkerListEntry*>(n);
        const bool at = direction < 0 ? m->mle_Position < position : m->mle_Position == position;
        if (at && kindMatches(m))
            return static_cast<MarkerListEntry*>(n);
    }
    return nullptr;
}

int32_t IsMarkerVisibleInSection(ProjektInfo* projekt, const MarkerListEntry* m, int32_t section)
{
    if (!projekt || !m)
        return 0;
    // Markers hidden in view sections: no draw mode of ours shows them.
    if ((m->mle_Flags & kMkViewHidden) && section != -1)
        return 0;
    const bool cut = MkCutMode(projekt);
    int32_t visible;
    if (m->mle_TypeWord & 0xF)
    {
        if (!cut)
            visible = 1;
        else if (m->mle_TypeWord & 0xC)
            visible = section != 0;
        else
            visible = section == 0;
    }
    else if (m->mle_PartWord & kMkSecondSection)
        visible = cut && section != 0;
    else
        visible = !(cut && section > 0);
    if (visible && (m->mle_Flags & kMkSecondRow) && (projekt->pi_ViewWord & 0x2))
        visible = (GetProjektFlags(projekt) & 0x2000) != 0;
    return visible ? 1 : 0;
}

int32_t IsMarkerFilteredOut(const MarkerListEntry* m, DWORD filter)
{
    if (!m)
        return 1;
    bool f = (m->mle_Flags & kMkFilterHidden) && (filter & 0x40);
    if (m->mle_TypeWord & 0xF)
        f = (filter & 0x4) || f;
    else
        f = f || (filter & 0x8);
    f = f || ((m->mle_PartWord & kMkSecondSection) ? (filter & 0x1) : (filter & 0x2));
    if (!(m->mle_Flags & kMkAllSpecial))
        f = f || (filter & 0x10);
    else if (filter & 0x20)
        f = true;
    if (m->mle_Flags & kMkLowerHalf)
        f = f || (filter & 0x80);
    if ((filter & 0x400000) && !(m->mle_DisplayFlags & kMkKeptVisible))
        return 1;
    return f ? 1 : 0;
}

void ShiftFollowingMarkers(MarkerListEntry* marker, int64_t distance)
{
    if (!marker)
        return;
    for (ListNode* n = GetSucc(marker); n; n = GetSucc(n))
    {
        auto* m = static_cast<MarkerListEntry*>(n);
        m->mle_Position += distance;
        m->mle_End += distance;
    }
}

int64_t SubtractPositionOffset(ProjektInfo* projekt, int64_t position, int32_t, int32_t* flag)
{
    if (position < 0)
        return 0;
    const int64_t offset = projekt ? projekt->pi_DisplayOffset : 0;
    if (flag)
        *flag = 0;
    return position - offset > 0 ? position - offset : 0;
}

int64_t FindCdTrackAt(ProjektInfo* projekt, ProjektInfo* other, int64_t position, MarkerListEntry** track,
                      int32_t* flag, bool rawTimes, int32_t* count)
{
    if (track)
        *track = nullptr;
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE)
        return -1;
    const double factor =
        other && projekt->pi_SampleRate != 0 ? static_cast<double>(other->pi_SampleRate) / projekt->pi_SampleRate : 1.0;
    const MarkerListEntry* found = nullptr;
    const MarkerListEntry* before = nullptr;
    int32_t number = 0, foundNumber = 0, beforeNumber = 0;
    bool first = true;
    int32_t walked = 0;
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n && walked < projekt->pi_RangeCount; n = GetSucc(n), ++walked)
    {
        const auto* e = static_cast<const MarkerListEntry*>(n);
        const bool firstEntry = first;
        first = false;
        if (!(e->mle_PartWord & kMkCdTrackRange))
            continue;
        ++number;
        if ((e->mle_Position <= position && position < e->mle_End) || (firstEntry && position < e->mle_Position))
        {
            found = e;
            foundNumber = number;
            break;
        }
        if (e->mle_End <= position && e->mle_Further >= 0)
        {
            before = e;
            beforeNumber = number;
        }
    }
    if (!found)
    {
        found = before;
        foundNumber = beforeNumber;
    }
    if (!found)
        return -1;
    if (track)
        *track = const_cast<MarkerListEntry*>(found);
    if (count)
        *count = foundNumber;
    if (found->mle_Further < 0)
        return -1;
    const int64_t base = MkCdBase(projekt, other, found, factor, rawTimes, flag);
    return static_cast<int64_t>(static_cast<double>(position - found->mle_Position) * factor) + base;
}

int64_t GetCdTrackStart(ProjektInfo* projekt, int32_t trackNumber, int32_t* count, MarkerListEntry** entry,
                        bool rawTimes)
{
    if (entry)
        *entry = nullptr;
    if (!projekt)
        return -1;
    int32_t number = 0;
    MarkerListEntry* wanted = nullptr;
    int32_t walked = 0;
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n && walked < projekt->pi_RangeCount; n = GetSucc(n), ++walked)
    {
        auto* e = static_cast<MarkerListEntry*>(n);
        if (!(e->mle_PartWord & kMkCdTrackRange))
            continue;
        if (++number == trackNumber)
            wanted = e;
    }
    if (count)
        *count = number;
    if (!wanted)
        return -1;
    if (entry)
        *entry = wanted;
    if (wanted->mle_Further < 0)
        return -1;
    return rawTimes ? wanted->mle_Further : SubtractPositionOffset(nullptr, wanted->mle_Further, 0, nullptr);
}

MarkerListEntry* SetNumberedMarker(ProjektInfo* p, int32_t number, bool atPlayPosition, bool atRecordPosition,
                                   int64_t position, bool withUndo, bool, const char* nameSource)
{
    if (!p)
        return nullptr;
    if (atPlayPosition && !(p && halmora::GetPlayProjekt(0) == p))
        atPlayPosition = false;
    int64_t base = position >= 0 ? position : atPlayPosition ? halmora::GetPlayPosition(p, 0) : p->pi_RangeInfo.ri_Left;
    const double speed = halmora::seams::Tempo().timeStretchSpeedFactor();
    if (speed > 0.0 && std::fabs(speed - 1.0) > 1e-6)
        base = static_cast<int64_t>(static_cast<double>(base) / speed);
    const int64_t recorded = GetRecordPosition(p);
    const bool recording = recorded >= 0;
    const int64_t recordPos = recording ? recorded : base;
    const int32_t flags5 = halmora::model::ReadSettingsInt("", "Factors", "Flags5", 0);
    if (position < 0 && (atRecordPosition || (flags5 & 0x8000)))
        base = recordPos;

    char name[256] = "";
    if (number == -1)
    {
        for (int32_t n = 1;; ++n)
        {
            std::snprintf(name, sizeof name, "%d", n);
            if (!FindMarkerByNameInSection(p, name, true, false))
                break;
        }
    }
    else if (number == -2)
    {
        if (GetFactorSetting(kSettingPatcher) != 0)
            std::snprintf(name, sizeof name, "Beat");
        else if (nameSource && *nameSource)
            std::snprintf(name, sizeof name, "%s", nameSource);
        else
        {
            const std::string proposal = MkDefaultName();
            std::snprintf(name, sizeof name, "%s", proposal.c_str());
            if (!halmora::seams::App().askMarkerName(p, 0, name, sizeof name))
            {
                halmora::model::PostChange(
                    halmora::model::Change::OfView(p, halmora::model::kViewTimeRulers));
                return nullptr;
            }
            Memory().defaultName = name;
        }
    }
    else if (number == -3)
    {
        int32_t& next = Memory().nextNumber[recording ? 1 : 0];
        int32_t chosen = next;
        char suffix[128];
        std::snprintf(suffix, sizeof suffix, "%s", Memory().lastSuffix.c_str());
        if (!halmora::seams::App().askMarkerNumberAndText(p, &chosen, suffix, sizeof suffix))
        {
            halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTimeRulers));
            return nullptr;
        }
        std::snprintf(name, sizeof name, "%d%s", chosen, suffix);
        Memory().lastSuffix = suffix;
        next = chosen + 1;
    }
    else if (number >= 1)
    {
        std::snprintf(name, sizeof name, "%d", number);
        if (MarkerListEntry* existing = FindMarkerByNameInSection(p, name, false, false))
        {
            existing->mle_Position = existing->mle_End = base;
            p->pi_CurrentMarker = existing;
            LockListAccess lock(true, 0);
            Remove_NoProtection(existing, &p->pi_MarkerCount[0], -2);
            lock.Unlock();
            InsertMarkerSorted(p, existing, 0);
            MkFinish(p, existing, atPlayPosition, withUndo);
            return existing;
        }
    }
    MarkerListEntry* m = NewMarkerEntry(p, base, name, 0);
    if (!m)
        return nullptr;
    NotifyMarkerChanged(p, m, NotifyType::Contents);
    MkFinish(p, m, atPlayPosition, withUndo);
    return m;
}

void RenameCurrentMarker(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    MarkerListEntry* m = IsMarkerListed(projekt, projekt->pi_CurrentMarker);
    if (!m)
        return;
    char name[256];
    std::snprintf(name, sizeof name, "%s", MkName(m));
    if (!halmora::seams::App().askMarkerName(projekt, kMkRenameTitle, name, sizeof name))
        return;
    ++projekt->pi_Changes;
    SetMarkerName(m, name);
    NotifyMarkerChanged(projekt, m, NotifyType::Name);
    halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTimeRulers));
    halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTitle));
    CreateUndoProjekt(projekt, kMkUndoText, 0, 0, nullptr);
}

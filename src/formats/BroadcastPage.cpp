#include "formats/BroadcastPage.h"
#include "model/base/OptionWords.h"
#include "model/base/Settings.h"
#include "model/base/ProgramState.h"

#include "formats/Broadcast.h"
#include "formats/MarkerRecords.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "model/store/seams/MeteringServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace broadcastpage_detail
{
constexpr DWORD kUnlistedFlags = 0xA018;
constexpr DWORD kUsidModeBit = 0x100; // of "Flags5"
constexpr int32_t kHistoryMemType = 9;
constexpr int32_t kHistorySlack = 128;
constexpr int32_t kFeatureIsrc = 42;

SampleInfo* FirstTrack(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

SiExtension* FirstRecord(ProjektInfo* projekt)
{
    SampleInfo* first = FirstTrack(projekt);
    return first ? first->si_Extension : nullptr;
}

// The bext image the page edits: the project's first track's, or the defaults.
BYTE* Image(ProjektInfo* projekt)
{
    SiExtension* ext = FirstRecord(projekt);
    return ext ? reinterpret_cast<BYTE*>(&ext->ext_Broadcast) : BroadcastDefaults();
}

// A fixed field of the image as text: up to the first zero or the field's end.
std::string Field(const BYTE* image, int32_t offset, size_t length)
{
    const auto* text = reinterpret_cast<const char*>(image + offset);
    return std::string(text, strnlen(text, length));
}

std::string RightTrimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// Copies at most `length` characters into a field, the rest zero.
void PutField(BYTE* image, int32_t offset, size_t length, const std::string& text)
{
    std::memset(image + offset, 0, length);
    std::memcpy(image + offset, text.data(), std::min(length, text.size()));
}

// Parts written over a field filled with spaces (the USID and UMID forms).
void PutParts(BYTE* image, int32_t offset, size_t length, const std::array<std::string, 4>& parts,
              const std::array<size_t, 4>& at, const std::array<size_t, 4>& widths)
{
    std::memset(image + offset, ' ', length);
    for (size_t i = 0; i < parts.size(); ++i)
        std::memcpy(image + offset + at[i], parts[i].data(), std::min(widths[i], parts[i].size()));
}

constexpr std::array<size_t, 4> kUsidAt{0, 5, 17, 23};
constexpr std::array<size_t, 4> kUsidWidth{5, 12, 6, 9};
constexpr std::array<size_t, 4> kUmidAt{0, 4, 8, 12};
constexpr std::array<size_t, 4> kUmidWidth{4, 4, 4, 52};

int64_t TimeReference(const BYTE* image)
{
    int64_t value = 0;
    std::memcpy(&value, image + kBextTimeReference, 8);
    return value;
}

void SetTimeReference(BYTE* image, int64_t value) { std::memcpy(image + kBextTimeReference, &value, 8); }

bool IsOpenProject(ProjektInfo* projekt)
{
    if (!g_ProjectStore)
        return false;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
        if (n == projekt)
            return true;
    return false;
}

// Files opened read-only are opened again for writing.
void ReopenWritable(ProjektInfo* projekt)
{
    SampleInfo* first = FirstTrack(projekt);
    const bool readOnly = (projekt->pi_Flags & PI_F_READ_ONLY) || (first && (first->si_State & SIS_READ_ONLY));
    if (readOnly && ReopenSampleFiles(projekt, kMyOpenReadWrite, 0))
        projekt->pi_Flags &= ~(PI_F_READ_ONLY | PI_F_READ_ONLY2);
}

void ForgetFileTime(ProjektInfo* projekt)
{
    if (SiExtension* ext = FirstRecord(projekt))
        ext->ext_SavedTimeValid = 0;
}
} // namespace broadcastpage_detail

namespace bpg = broadcastpage_detail;

bool IsBroadcastPageProject(ProjektInfo* projekt)
{
    SiExtension* ext = bpg::FirstRecord(projekt);
    if (!ext || projekt->pi_Kind != PI_KIND_WAVE || (projekt->pi_Flags & (bpg::kUnlistedFlags | PI_F_CUT_MODE)))
        return false;
    const char* dot = std::strrchr(ext->ext_FileName, '.');
    if (!dot || strcasecmp(dot, ".wav") != 0)
        return false;
    // Files of the program's own temporary folder are no user's wave projects.
    const char* temp = halmora::model::Seams().projectFilesFolder();
    return !(temp && *temp && strcasecmp(projekt->pi_Folder, temp) == 0);
}

int32_t SaveWaveProjektHeader(ProjektInfo* projekt)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE || !bpg::FirstRecord(projekt))
        return 0;
    bpg::ReopenWritable(projekt);
    WriteAllPagesForProjekt(projekt);
    int32_t result = 1;
    // The user's save of the header writes the chunks whether or not a change was counted.
    const DWORD before = projekt->pi_DrawLock;
    const LONG changes = projekt->pi_Changes;
    projekt->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    projekt->pi_Changes = std::max<LONG>(changes, 1);
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        if (!SaveWaveHeader(static_cast<SampleInfo*>(n), projekt, -1, 0))
            result = 0;
    projekt->pi_DrawLock = before;
    projekt->pi_Changes = changes;
    bpg::ForgetFileTime(projekt);
    return result;
}

BroadcastPage::BroadcastPage(ProjektInfo* projekt, ProjektInfo* objectSource)
{
    ProjektInfo* shown = projekt;
    if (projekt && projekt->pi_Kind == PI_KIND_ZEZ)
    {
        if (projekt->pi_Flags & PI_F_WAVE_VIEW)
            shown = projekt->pi_Linked;
        else
        {
            virtual_ = projekt;
            shown = objectSource && !(objectSource->pi_Flags & bpg::kUnlistedFlags) ? objectSource : nullptr;
        }
    }
    usidMode_ = (halmora::model::Seams().getSetting("Flags5", 0) & bpg::kUsidModeBit) != 0;
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", halmora::model::Settings().usidOrgCode().c_str());
    std::memcpy(orgCode_, code, 5);

    items_.push_back(nullptr);
    if (g_ProjectStore)
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
        {
            auto* p = static_cast<ProjektInfo*>(n);
            if (!IsBroadcastPageProject(p))
                continue;
            items_.push_back(p);
            const MarkerListEntry* range = halmora::formats::FirstTimestampRange(p);
            undo_.push_back({p, bpg::TimeReference(bpg::Image(p)), range ? range->mle_TakeReference : -1});
        }
    const auto it = std::find(items_.begin() + 1, items_.end(), shown);
    selected_ = it != items_.end() ? static_cast<int32_t>(it - items_.begin()) : (items_.size() > 1 ? 1 : 0);
}

BroadcastPage::~BroadcastPage()
{
    const int32_t flags = halmora::model::Seams().getSetting("Flags5", 0);
    const int32_t wanted = usidMode_ ? (flags | static_cast<int32_t>(bpg::kUsidModeBit))
                                     : (flags & ~static_cast<int32_t>(bpg::kUsidModeBit));
    if (wanted != flags)
        halmora::model::SetOptionWordValue(5, static_cast<uint32_t>(wanted));
    halmora::model::Settings().setUsidOrgCode(orgCode_);
}

BroadcastPageFields BroadcastPage::ShowFields() const
{
    BroadcastPageFields f;
    ProjektInfo* p = Selected();
    SiExtension* ext = bpg::FirstRecord(p);
    const BYTE* image = bpg::Image(ext ? p : nullptr);
    f.description = bpg::Field(image, kBextDescription, 256);
    f.originator = bpg::Field(image, kBextOriginator, 32);
    f.reference = bpg::Field(image, kBextOriginatorReference, 32);
    for (size_t i = 0; i < 4; ++i)
        f.umid[i] = bpg::RightTrimmed(bpg::Field(image, kBextUmid + static_cast<int32_t>(bpg::kUmidAt[i]), bpg::kUmidWidth[i]));
    std::memcpy(f.loudness.data(), image + kBextLoudness, sizeof(SHORT) * f.loudness.size());
    if (!ext)
        return f;
    // The project's own texts stand in for an empty description and originator.
    if (f.description.empty() && p->pi_InfoTexts[2])
        f.description = std::string(p->pi_InfoTexts[2]).substr(0, 256);
    if (f.originator.empty() && p->pi_InfoTexts[8])
        f.originator = std::string(p->pi_InfoTexts[8]).substr(0, 32);
    f.projectControls = true;
    f.isrcEnabled = halmora::model::IsFeatureEnabled(bpg::kFeatureIsrc);
    f.isrc = std::string(ext->ext_Isrc, strnlen(ext->ext_Isrc, sizeof ext->ext_Isrc));
    if (ext->ext_CodingHistory)
        f.history = std::string(ext->ext_CodingHistory, strnlen(ext->ext_CodingHistory, ext->ext_CodingHistorySize));
    const int64_t reference = bpg::TimeReference(image);
    f.timestamp = reference != 0 ? reference : TimestampStartValue();
    f.date = bpg::Field(image, kBextDate, 10);
    f.time = bpg::Field(image, kBextTime, 8);
    if (f.date.empty() || f.time.empty())
    {
        const auto created = static_cast<std::time_t>(p->pi_Created);
        std::tm tm{};
        localtime_r(&created, &tm);
        int year = tm.tm_year + 1900;
        if (year < 1000)
            year += year <= 60 ? 2000 : 1900;
        char text[32];
        if (f.date.empty())
        {
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, tm.tm_mon + 1, tm.tm_mday);
            f.date = text;
        }
        if (f.time.empty())
        {
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
            f.time = text;
        }
    }
    return f;
}

void BroadcastPage::ShowOriginatorReference(BroadcastPageFields& fields, const std::tm* pickerTime)
{
    ProjektInfo* p = Selected();
    if (usidMode_)
    {
        BYTE* image = bpg::Image(bpg::FirstRecord(p) ? p : nullptr);
        if (image[kBextOriginatorReference] == 0 && image[kBextOriginatorReference + 5] == 0)
        {
            std::memcpy(image + kBextOriginatorReference, orgCode_, 5);
            BuildUsid(image, p ? pickerTime : nullptr);
        }
        fields.reference = bpg::Field(image, kBextOriginatorReference, 32);
    }
    for (size_t i = 0; i < 4; ++i)
    {
        const std::string& whole = fields.reference;
        fields.usid[i] = bpg::kUsidAt[i] < whole.size() ? bpg::RightTrimmed(whole.substr(bpg::kUsidAt[i], bpg::kUsidWidth[i])) : "";
    }
    if (!p)
        fields.usid[2].clear(), fields.usid[3].clear();
}

void BroadcastPage::StoreFields(const BroadcastPageFields& f)
{
    ProjektInfo* p = Selected();
    SiExtension* ext = bpg::FirstRecord(p);
    BYTE* image = bpg::Image(ext ? p : nullptr);
    bpg::PutField(image, kBextDescription, 256, f.description);
    bpg::PutField(image, kBextOriginator, 32, f.originator);
    if (usidMode_)
    {
        bpg::PutParts(image, kBextOriginatorReference, 32, f.usid, bpg::kUsidAt, bpg::kUsidWidth);
        std::memset(orgCode_, 0, sizeof orgCode_);
        std::memcpy(orgCode_, f.usid[0].data(), std::min<size_t>(5, f.usid[0].size()));
    }
    else
        bpg::PutField(image, kBextOriginatorReference, 32, f.reference);
    bpg::PutParts(image, kBextUmid, 64, f.umid, bpg::kUmidAt, bpg::kUmidWidth);
    if (!f.date.empty())
        bpg::PutField(image, kBextDate, 10, f.date);
    if (!f.time.empty())
        bpg::PutField(image, kBextTime, 8, f.time);
    if (!ext)
        return;
    const auto needed = static_cast<DWORD>(f.history.size() + 1);
    if (!ext->ext_CodingHistory || ext->ext_CodingHistorySize < needed)
    {
        const DWORD size = needed + bpg::kHistorySlack;
        auto* grown = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(size), bpg::kHistoryMemType));
        // Without memory the history the record has stays as it is.
        if (grown)
        {
            if (ext->ext_CodingHistory)
                MyGlobalFreeMemPtr(ext->ext_CodingHistory, static_cast<int32_t>(ext->ext_CodingHistorySize), bpg::kHistoryMemType);
            ext->ext_CodingHistory = grown;
            ext->ext_CodingHistorySize = size;
        }
    }
    if (ext->ext_CodingHistory && ext->ext_CodingHistorySize >= needed)
    {
        std::memset(ext->ext_CodingHistory, 0, ext->ext_CodingHistorySize);
        std::memcpy(ext->ext_CodingHistory, f.history.data(), f.history.size());
    }
    std::memset(ext->ext_Isrc, 0, sizeof ext->ext_Isrc);
    std::memcpy(ext->ext_Isrc, f.isrc.data(), std::min<size_t>(12, f.isrc.size()));
    bpg::FirstTrack(p)->si_ProcFlags |= kSampleHasBext;
    ++p->pi_Changes;
}

bool BroadcastPage::Select(int32_t item, const BroadcastPageFields& edited)
{
    if (item < 0 || item >= static_cast<int32_t>(items_.size()))
        return false;
    ProjektInfo* next = items_[static_cast<size_t>(item)];
    if (next && !bpg::IsOpenProject(next))
        return false;
    if (item != selected_)
    {
        StoreFields(edited);
        selected_ = item;
    }
    return true;
}

int64_t BroadcastPage::TimestampStartValue() const
{
    ProjektInfo* p = Selected();
    if (!bpg::FirstRecord(p))
        return 0;
    const int64_t reference = bpg::TimeReference(bpg::Image(p));
    if (reference != 0)
        return reference;
    const MarkerListEntry* range = halmora::formats::FirstTimestampRange(p);
    return range ? std::max<int64_t>(0, range->mle_TakeReference - range->mle_Position) : 0;
}

bool BroadcastPage::SetTimestamp(int64_t value)
{
    ProjektInfo* p = Selected();
    if (!bpg::FirstRecord(p) || value < 0)
        return false;
    bpg::SetTimeReference(bpg::Image(p), value);
    if (MarkerListEntry* range = halmora::formats::FirstTimestampRange(p))
        range->mle_TakeReference = range->mle_Position + value;
    else if (!halmora::formats::AddTimestampRange(p, value))
        return false;
    bpg::ForgetFileTime(p);
    bpg::ReopenWritable(p);
    timestampChanged_ = true;
    return true;
}

void BroadcastPage::UndoTimestamps()
{
    for (const UndoPair& u : undo_)
    {
        if (!bpg::IsOpenProject(u.projekt) || !bpg::FirstRecord(u.projekt))
            continue;
        bpg::SetTimeReference(bpg::Image(u.projekt), u.timeReference);
        MarkerListEntry* range = halmora::formats::FirstTimestampRange(u.projekt);
        if (range && u.rangeStamp >= 0)
            range->mle_TakeReference = u.rangeStamp;
    }
    timestampChanged_ = false;
}

int32_t BroadcastPage::MeasureLoudness()
{
    ProjektInfo* p = Selected();
    SampleInfo* first = bpg::FirstTrack(p);
    if (!first || !first->si_Extension)
        return -1;
    SHORT measured[5] = {};
    const int32_t result = halmora::seams::Metering().measureProjectLoudness(p, measured);
    if (result != 0)
        return result;
    std::memcpy(bpg::Image(p) + kBextLoudness, measured, sizeof measured);
    first->si_ProcFlags |= kSampleHasBext;
    bpg::ReopenWritable(p);
    // The measured values go into the file at once, counted change or not.
    const DWORD before = p->pi_DrawLock;
    const LONG changes = p->pi_Changes;
    p->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    p->pi_Changes = std::max<LONG>(changes, 1);
    const int32_t saved = SaveWaveHeader(first, p, -1, 0);
    p->pi_DrawLock = before;
    p->pi_Changes = changes;
    return saved ? 0 : -1;
}

bool BroadcastPage::Save() { return Selected() && SaveWaveProjektHeader(Selected()) != 0; }

bool BroadcastPage::SaveAll()
{
    bool all = true;
    for (size_t i = 1; i < items_.size(); ++i)
        if (bpg::IsOpenProject(items_[i]) && !SaveWaveProjektHeader(items_[i]))
            all = false;
    return all;
}

std::array<int32_t, 2> BroadcastPage::ColumnWidths()
{
    return {halmora::model::Settings().broadcastColumnWidth0(), halmora::model::Settings().broadcastColumnWidth1()};
}

void BroadcastPage::SaveColumnWidths(int32_t name, int32_t folder)
{
    halmora::model::Settings().setBroadcastColumnWidth0(name);
    halmora::model::Settings().setBroadcastColumnWidth1(folder);
}

void BroadcastPage::Closed(bool)
{
    ProjektInfo* shown = Selected();
    if (virtual_ || !shown || shown->pi_Changes == 0 || !g_ProjectStore)
        return;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
        if (static_cast<ProjektInfo*>(n)->pi_Linked == shown)
            ++static_cast<ProjektInfo*>(n)->pi_Changes;
}

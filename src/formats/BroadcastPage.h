// The broadcast-wave page of the options dialog without its window: the wave projects it lists,
// the texts it shows for a project's bext metadata (or for the defaults of new wave projects) and
// stores back, the USID form of the originator reference, time stamps with their undo, the
// loudness command, saving a wave project's header and the page's profile keys. The window shows
// a `BroadcastPageFields` and hands the edited one back. Main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct ProjektInfo;

struct BroadcastPageFields
{
    std::string description;            // at most 256 characters
    std::string originator;             // at most 32
    std::string reference;              // the whole OriginatorReference (outside USID mode)
    std::array<std::string, 4> usid;    // positions 0-4, 5-16, 17-22, 23-31 of the reference
    std::array<std::string, 4> umid;    // UMID positions 0, 4, 8, 12 (4, 4, 4 and 52 characters)
    std::string history;                // coding history; empty without project
    std::string isrc;                   // at most 12
    std::string date;                   // "YYYY-MM-DD"; empty without project
    std::string time;                   // "HH:MM:SS"; empty without project
    std::array<SHORT, 5> loudness{};    // the five bext loudness fields; all 0: shown as " ---"
    int64_t timestamp = -1;             // frames since midnight; -1: none shown
    bool projectControls = false;       // history, date, time, last two USID parts, "Edit...", "Save"
    bool isrcEnabled = false;
};

class BroadcastPage
{
public:
    // The page for a project: a virtual project without the linked-wave flag shows the wave
    // project of `objectSource` (the source of its first selected object), one with the flag its
    // linked wave project; any other project itself. Reads the USID mode and organisation code.
    BroadcastPage(ProjektInfo* projekt, ProjektInfo* objectSource);
    // Writes back the USID mode and organisation code.
    ~BroadcastPage();
    BroadcastPage(const BroadcastPage&) = delete;
    BroadcastPage& operator=(const BroadcastPage&) = delete;

    // Item 0 (null) stands for the defaults of new wave projects; then the listed wave projects.
    const std::vector<ProjektInfo*>& Items() const { return items_; }
    int32_t SelectedItem() const { return selected_; }
    ProjektInfo* Selected() const { return items_[static_cast<size_t>(selected_)]; }
    ProjektInfo* VirtualProject() const { return virtual_; }

    BroadcastPageFields ShowFields() const;
    // In USID mode fills an empty reference (organisation code, then serial, time and random
    // part) and splits it into the four USID parts; `pickerTime` is the time picker's.
    void ShowOriginatorReference(BroadcastPageFields& fields, const std::tm* pickerTime);
    // Into the selected project's bext (and its coding history and ISRC), else the defaults.
    void StoreFields(const BroadcastPageFields& fields);
    // Stores the edits of the shown item, then selects another one (an item that is no longer
    // an open project is refused: false).
    bool Select(int32_t item, const BroadcastPageFields& edited);

    bool UsidMode() const { return usidMode_; }
    void SetUsidMode(bool on) { usidMode_ = on; }
    const char* UsidOrgCode() const { return orgCode_; }

    // The time stamp the time entry starts from: TimeReference, or when 0 the first time-stamped
    // range's position (0 when none or negative).
    int64_t TimestampStartValue() const;
    // The time entry's OK: TimeReference and the first time-stamped range of the selected
    // project (made when missing) take the value; read-only files are reopened for writing.
    bool SetTimestamp(int64_t value);
    bool TimestampChanged() const { return timestampChanged_; }
    // Every listed project's TimeReference and range time stamp as at the page's start.
    void UndoTimestamps();

    // Measures the selected project's loudness into its bext and writes its header. 0 measured,
    // 1 cancelled, -1 failed or nothing selected.
    int32_t MeasureLoudness();
    // "Save" (the selected wave project) and "Save all" (every listed one); false when one failed.
    bool Save();
    bool SaveAll();

    // The list's column widths ("Broadcast", ColumnWidth0/1; defaults 200 and 400).
    static std::array<int32_t, 2> ColumnWidths();
    static void SaveColumnWidths(int32_t name, int32_t folder);
    // The page closed: the project that links to a shown wave project with pending changes is
    // marked modified (not when the page came from a virtual project).
    void Closed(bool ok);

private:
    struct UndoPair
    {
        ProjektInfo* projekt;
        int64_t timeReference;
        int64_t rangeStamp; // -1: no time-stamped range
    };
    ProjektInfo* virtual_ = nullptr;
    std::vector<ProjektInfo*> items_;
    std::vector<UndoPair> undo_;
    int32_t selected_ = 0;
    bool usidMode_ = false;
    char orgCode_[6] = {};
    bool timestampChanged_ = false;
};

// Whether the page lists a wave project: a first track with a file record, none of the project
// flags 0xA018 and the cut mode, a ".wav" file.
bool IsBroadcastPageProject(ProjektInfo* projekt);
// Writes all pages of a wave project and its header with the broadcast chunks; a read-only
// project is reopened for writing first. 1 when written.
int32_t SaveWaveProjektHeader(ProjektInfo* projekt);

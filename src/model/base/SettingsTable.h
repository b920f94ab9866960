// The global settings table: integer switches and tuning values addressed by a fixed
// identifier (0 to 339), loaded from the program profile (and, for a few rows, the per-user
// audio settings file) at start-up and written back when changed.
//
// Threads: GetFactorSetting is a range check and one indexed load, safe on every thread
// including the real-time ones (no lock, no allocation). Loading, saving and SetFactorSetting
// belong to the main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class MemIniInterface;

struct FactorSettingEntry
{
    const char* section; // "Factors", "Setup", "TrackBouncing", "Effects", "AAF" or "Sync"
    const char* key;     // null ends the table
    int32_t id;
    int32_t value;       // the built-in default until loaded; read and written whole
    uint32_t flags;
};

constexpr uint32_t kSettingSaved = 1;   // written back when changed
constexpr uint32_t kSettingChanged = 2; // set by SetFactorSetting on saved rows
constexpr uint32_t kSettingPerUser = 8; // lives in the per-user audio settings file
constexpr int32_t kSettingIdCount = 340;

// After loading: the row's value, or 0 for an identifier out of range or without a row.
// Before loading: 4000 for 119 (the engine locks need it early) and 0 otherwise.
int32_t GetFactorSetting(int32_t id);
// Stores the value (also an equal one), marks saved rows changed, runs the change hook and
// returns the value the hook left. Out of range, no row or before loading: 0, nothing stored.
int32_t SetFactorSetting(int32_t id, int32_t value);
// The first row of the identifier in table order, or null.
FactorSettingEntry* FindSettingRow(int32_t id);
// The identifier of the first row whose key matches, ignoring case; -1 when none does.
int32_t FindSettingIdByKey(const char* key);

// perUserFile: the per-user audio settings file, or empty/null when it does not exist.
// profileVersion: "IniFileVersion" of section "Factors" of the program profile.
void LoadSettingsTable(const char* perUserFile, int32_t profileVersion);
// Writes every row that is both saved and changed (the changed bits stay set).
void SaveChangedSettings(const char* perUserFile);
// The change hook run by SetFactorSetting.
void OnFactorSettingChanged(int32_t id);

// The rows in table order, closed by the end row (key null).
const FactorSettingEntry* SettingsTableRows();
bool IsSettingsTableLoaded();

namespace halmora::model
{
// Where reads and writes of "the program profile" go. Default: program path 89. An installed
// in-memory profile answers program-profile reads instead of the file. Main thread.
void SetSettingsProgramProfile(const char* path); // null or empty: the default
const char* SettingsProgramProfile();
void SetSettingsMemoryProfile(MemIniInterface* profile);
// The installed in-memory profile, or null.
MemIniInterface* SettingsMemoryProfile();

// Reads an integer key the way the application's settings reader does: the default formatted
// as "%ld", at most 260 characters of text, parsed as "%ld". An empty file means the program
// profile. WriteSettingsInt writes "%ld" text. A key of the settings registry (Settings.h) is
// read through its accessor instead; these two serve other files and keys not yet in it.
int32_t ReadSettingsInt(const char* file, const char* section, const char* key, int32_t def);
void WriteSettingsInt(const char* file, const char* section, const char* key, int32_t value);

// Back to the state before loading: built-in defaults, empty index, flags as built.
// Start-up of a test only; never while other threads read settings.
void ResetSettingsTable();
} // namespace halmora::model

// The project settings record "PROI" (2352 bytes). The fields that the data model holds are
// taken from and put into the project; the others stay as read (or as a new record's
// defaults) until their owners exist.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <vector>

constexpr DWORD ZEZ_SETTINGS_SIZE = 2352;

// The record to write: kept (the record as read, may be null) with the project's fields.
std::vector<BYTE> BuildZezSettings(const ProjektInfo* projekt, const std::vector<BYTE>* kept);
// Restores the project's fields from a record as read (of any length). Values out of their
// range are mended in the record too, so that the next save writes what was used.
void ApplyZezSettings(ProjektInfo* projekt, std::vector<BYTE>& record);

// The project's text fields in the list "INFO": INAM ICMT ISBJ IKEY ISFT IENG ITCH ICOP IART
// (pi_InfoTexts) and TOCC, TOCW (kept with the project file's state).
constexpr int ZEZ_INFO_FIELDS = 11;
constexpr size_t ZEZ_INFO_TEXT_MAX = 400; // bytes read of one field, terminator included
const char* GetZezProjectText(const ProjektInfo* projekt, int field);
void SetZezProjectText(ProjektInfo* projekt, int field, const char* text);
FOURCC ZezProjectTextId(int field);
// Writes "INFO" when a field is set; 1, or 0 on a failed chunk.
int WriteZezProjectTexts(ProjektInfo* projekt, const char* path, HMMIO file);
// Reads the fields from the list's data (form type removed). False when a field passes the list.
bool ReadZezProjectTexts(ProjektInfo* projekt, const std::vector<BYTE>& info);

// The 602-byte broadcast-wave extension of a virtual project (pi_BroadcastExtension).
constexpr DWORD ZEZ_BROADCAST_SIZE = 602;
BYTE* ZezBroadcastExtension(ProjektInfo* projekt); // attached when missing

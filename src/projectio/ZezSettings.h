// The project settings record "PROI" (2352 bytes). The fields that the data model holds are
// taken from and put into the project; the others stay as read (or as a new record's
// defaults) until their owners exist.
#pragma once

#include "model/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <vector>

constexpr DWORD ZEZ_SETTINGS_SIZE = 2352;

// The record to write: kept (the record as read, may be null) with the project's fields.
std::vector<BYTE> BuildZezSettings(const ProjektInfo* projekt, const std::vector<BYTE>* kept);
// Restores the project's fields from a record as read (of any length).
void ApplyZezSettings(ProjektInfo* projekt, const std::vector<BYTE>& record);

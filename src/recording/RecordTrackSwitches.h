// What the tracks' arm, punch and input switches, the MMC track bitmaps and the arranger's
// markers ask of the record engine. Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

// Whether a punched-in take may stop: -1 when the record-stop question is off (the track
// punches out without asking), 0 no, 1 yes (all output stops).
int32_t ConfirmPunchStop(ProjektInfo* project);
// The record position of the project's active record unit while a recording runs outside the
// toggle record mode, else -1 (not built yet: -1).
int64_t GetRecordPosition(ProjektInfo* project);
// Reopens the project's input monitoring units after tracks, their arming, inputs or channel
// modes changed (not built yet).
void OpenInputMonitoringUnits(ProjektInfo* project);
// Sends the tracks' record-ready bitmap to the external machine when the MMC settings ask for
// it (not built yet).
void SendMmcRecordState(ProjektInfo* project);

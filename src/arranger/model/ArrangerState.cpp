#include "arranger/model/ArrangerState.h"

#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "platform/msg/WindowTable.h"

namespace
{
struct ArrangerGlobals
{
    MoveAspects aspects;
    MoveCounters counters;
    DWORD editMode = kEditModeNormal;
    int32_t rippleOverride = 0;
    DWORD lockDefinitions = kLockNoMove | kLockNoLength;
    int32_t altOverride = -1;
    RipplePositions ripple;
    SelectedTrackSpan span;
    bool lasso = false;
};

ArrangerGlobals& Globals()
{
    static ArrangerGlobals globals;
    return globals;
}
} // namespace

MoveAspects& GetMoveAspects() { return Globals().aspects; }
void ResetMoveAspects() { Globals().aspects = MoveAspects{}; }
MoveCounters& GetMoveCounters() { return Globals().counters; }

DWORD GetObjectEditModeSetting() { return Globals().editMode; }
void SetObjectEditModeSetting(DWORD mode) { Globals().editMode = mode; }

int32_t GetRippleOverride() { return Globals().rippleOverride; }
void SetRippleOverride(int32_t value)
{
    if (Globals().rippleOverride == value)
        return;
    Globals().rippleOverride = value;
    // The mode buttons follow the override.
    NotifyGlobal(NotifyType::LinkState, 0);
}

DWORD GetObjectLockDefinitions() { return Globals().lockDefinitions; }
void SetObjectLockDefinitions(DWORD bits) { Globals().lockDefinitions = bits; }

bool IsAltKeyDown()
{
    if (Globals().altOverride >= 0)
        return Globals().altOverride != 0;
    return (halmora::msg::AsyncKeyState(0x12) & 0x8000) != 0; // VK_MENU
}
void SetAltKeyOverride(int32_t state) { Globals().altOverride = state; }

RipplePositions& GetRipplePositions() { return Globals().ripple; }
SelectedTrackSpan& GetSelectedTrackSpan() { return Globals().span; }

bool IsLassoActive() { return Globals().lasso; }
void SetLassoActive(bool on) { Globals().lasso = on; }

bool IsCrossfadeEditorProject(const ProjektInfo* projekt)
{
    return projekt && (projekt->pi_Flags & PI_F_XFADE_EDITOR);
}

DWORD GetObjectEditMode(ProjektInfo* projekt)
{
    if (IsLinkedMultitrack(projekt))
        return kEditModeLinkAllRight;
    DWORD mode = GetObjectEditModeSetting();
    switch (GetRippleOverride())
    {
    case 1: mode |= kEditModeLinkOneRight; break;
    case 2: mode |= kEditModeLinkAllRight; break;
    case -1: mode &= ~kEditModeLinking; break;
    default: break;
    }
    return mode;
}

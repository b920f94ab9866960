// Undo groups: a compound edit (a mixer paste, a solo change over tracks, an input routing)
// makes one undo step. The outermost guard on a project records the project, label, key and
// flags; inner guards on the same project only count. While a guard is open the project's steps are held back (unless made with
// UNDO_IN_GROUP); closing the outermost guard writes the one step, cancelling drops it.
// Thread: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::model
{
class CUndoGroupGuard
{
public:
    CUndoGroupGuard(ProjektInfo* projekt, int32_t label, int32_t key = 0, DWORD flags = 0);
    ~CUndoGroupGuard();
    CUndoGroupGuard(const CUndoGroupGuard&) = delete;
    CUndoGroupGuard& operator=(const CUndoGroupGuard&) = delete;
    // Closes the guard now; the outermost writes its step.
    void Commit();
    // Closes the guard now; the outermost writes no step.
    void Cancel();

private:
    ProjektInfo* m_projekt;
    bool m_open = true;
};

// The nesting count of the guards open on the project (0 for any other project).
int32_t UndoGroupDepth(const ProjektInfo* projekt);
void BeginUndoGroup(ProjektInfo* projekt, int32_t label, int32_t key = 0, DWORD flags = 0);
// writeStep false: the outermost guard closes without a step.
void EndUndoGroup(ProjektInfo* projekt, bool writeStep = true);
// A label whose step is written later (FlushPendingUndo) unless a newer step comes first.
void SetPendingUndoLabel(ProjektInfo* projekt, int32_t label);
// With no guard open, a pending label for this project and changes since its last step: writes
// that step, clears the label and answers true.
bool FlushPendingUndo(ProjektInfo* projekt);
} // namespace halmora::model

#include "model/projects/UndoGroup.h"

#include "model/projects/UndoProjekt.h"
#include "model/records/ProjektInfo.h"

namespace halmora::model
{
namespace
{
struct UndoGroupState
{
    ProjektInfo* projekt = nullptr;
    int32_t depth = 0;
    int32_t label = 0;
    int32_t key = 0;
    DWORD flags = 0;
    ProjektInfo* pendingProjekt = nullptr;
    int32_t pendingLabel = 0;
};

UndoGroupState& UndoGroups()
{
    static UndoGroupState state;
    return state;
}
} // namespace

CUndoGroupGuard::CUndoGroupGuard(ProjektInfo* projekt, int32_t label, int32_t key, DWORD flags) : m_projekt(projekt)
{
    BeginUndoGroup(projekt, label, key, flags);
}

CUndoGroupGuard::~CUndoGroupGuard()
{
    if (m_open)
        EndUndoGroup(m_projekt, true);
}

void CUndoGroupGuard::Commit()
{
    if (m_open)
        EndUndoGroup(m_projekt, true);
    m_open = false;
}

void CUndoGroupGuard::Cancel()
{
    if (m_open)
        EndUndoGroup(m_projekt, false);
    m_open = false;
}

int32_t UndoGroupDepth(const ProjektInfo* projekt)
{
    const UndoGroupState& s = UndoGroups();
    return projekt && projekt == s.projekt ? s.depth : 0;
}

void BeginUndoGroup(ProjektInfo* projekt, int32_t label, int32_t key, DWORD flags)
{
    UndoGroupState& s = UndoGroups();
    if (!projekt)
        return;
    if (s.depth > 0 && s.projekt != projekt)
        return; // a guard on another project inside an open group only holds that group
    if (s.depth++ == 0)
    {
        s.projekt = projekt;
        s.label = label;
        s.key = key;
        s.flags = flags;
    }
}

void EndUndoGroup(ProjektInfo* projekt, bool writeStep)
{
    UndoGroupState& s = UndoGroups();
    if (!projekt || projekt != s.projekt || s.depth <= 0)
        return;
    if (--s.depth > 0)
        return;
    s.projekt = nullptr;
    if (writeStep)
        CreateUndoProjekt(projekt, s.label, s.flags | UNDO_IN_GROUP, s.key, nullptr);
}

void SetPendingUndoLabel(ProjektInfo* projekt, int32_t label)
{
    UndoGroupState& s = UndoGroups();
    s.pendingProjekt = projekt;
    s.pendingLabel = label;
}

bool FlushPendingUndo(ProjektInfo* projekt)
{
    UndoGroupState& s = UndoGroups();
    if (s.depth > 0 || !projekt || s.pendingLabel == 0 || s.pendingProjekt != projekt
        || projekt->pi_Changes <= projekt->pi_UndoChanges)
        return false;
    const int32_t label = s.pendingLabel;
    s.pendingLabel = 0;
    s.pendingProjekt = nullptr;
    CreateUndoProjekt(projekt, label, UNDO_KEEP_CHANGES, 0, nullptr);
    return true;
}
} // namespace halmora::model

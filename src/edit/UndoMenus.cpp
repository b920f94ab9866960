#include "edit/UndoMenus.h"

#include "model/base/ExecListOps.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/projects/UndoProjekt.h"
#include "model/projects/WaveUndo.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"

namespace halmora::edit
{
std::vector<UndoMenuItem> BuildUndoStepMenu(ProjektInfo* projekt, bool redo)
{
    std::vector<UndoMenuItem> items;
    if (!projekt)
        return items;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        const int32_t p = projekt->pi_WaveUndoPosition;
        const bool undone = projekt->pi_WaveUndoAction == model::kWaveUndoActionUndo;
        if (!redo)
        {
            int32_t id = kUndoMenuFirstId;
            for (int32_t i = undone ? p + 1 : p; i < projekt->pi_WaveUndoCount; ++i)
                if (PlayListEntry* entry = model::GetWaveUndoEntry(projekt, i))
                    items.push_back({id++, entry->ple_Name ? entry->ple_Name : ""});
            return items;
        }
        const int32_t n = p + (undone ? 1 : 0);
        for (int32_t i = 0; i < n; ++i)
            if (PlayListEntry* entry = model::GetWaveUndoEntry(projekt, i))
                items.insert(items.begin(), {kUndoMenuFirstId - 1 + n - i, entry->ple_Name ? entry->ple_Name : ""});
        return items;
    }
    const int32_t list = SelectedUndoList(projekt);
    const int32_t p = projekt->pi_UndoPosition[list];
    const int32_t count = projekt->pi_UndoCount[list];
    const int32_t levels = model::Settings().undoLevels();
    // The last snapshot is the state the list started from: never listed.
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        const ProjektInfo* step = GetUndoStepAt(projekt, list, j);
        if (!step)
            break;
        if (!redo && j >= p && static_cast<int32_t>(items.size()) < levels)
            items.push_back({kUndoMenuFirstId + 1 + j, step->pi_Description});
        else if (redo && j < p)
            items.insert(items.begin(), {kUndoMenuFirstId + j, step->pi_Description});
    }
    return items;
}

int32_t ChooseUndoStepMenuItem(ProjektInfo* projekt, bool redo, int32_t id)
{
    const int32_t k = id - kUndoMenuFirstId;
    if (!projekt || k < 0)
        return 0;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        int32_t applied = 0;
        for (int32_t i = 0; i <= k; ++i)
            applied = redo ? model::RedoLastStep(projekt, 1) : model::UndoLastStep(projekt, 1);
        return applied;
    }
    const int32_t list = SelectedUndoList(projekt);
    if (k >= projekt->pi_UndoCount[list])
        return 0;
    projekt->pi_UndoPosition[list] = k;
    RestoreUndoProjekt(projekt, 0);
    return 1;
}

UndoOptions ReadUndoOptions()
{
    const int32_t flags = model::UndoFlags();
    return UndoOptions{model::Settings().undoLevels(),
                       model::PhysicalUndoLevels(),
                       (flags & 0x1) != 0,
                       (flags & model::kUndoFlagWave) != 0,
                       (flags & model::kUndoFlagRamAsDisk) != 0,
                       (flags & 0x20) == 0};
}

bool WriteUndoOptions(const UndoOptions& o)
{
    if (o.virtualLevels < 1 || o.virtualLevels > 999 || o.waveLevels < 1 || o.waveLevels > 100)
        return false;
    int32_t flags = model::UndoFlags() & ~(0x1 | model::kUndoFlagWave | model::kUndoFlagRamAsDisk | 0x20);
    flags |= (o.virtualUndo ? 0x1 : 0) | (o.waveUndo ? model::kUndoFlagWave : 0) | (o.ramUndoAsDisk ? model::kUndoFlagRamAsDisk : 0)
             | (o.pluginUndo ? 0 : 0x20);
    model::Settings().setUndoLevels(o.virtualLevels);
    model::Settings().setPhysicalUndoLevels(o.waveLevels);
    model::Settings().setUndoFlags(static_cast<uint32_t>(flags));
    return true;
}
} // namespace halmora::edit

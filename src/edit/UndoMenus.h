// The undo and redo step menus without their window: which items a project's menu lists, with
// their command ids and labels, and what choosing one does; and the undo options as the options
// page edits them. The menu window, the options page and the history dialog wait for the window
// layer. Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

namespace halmora::edit
{
constexpr int32_t kUndoMenuFirstId = 34600;

struct UndoMenuItem
{
    int32_t id;
    std::string label;
};

// The items of the undo (redo false) or redo menu of a wave or virtual project, top to bottom.
std::vector<UndoMenuItem> BuildUndoStepMenu(ProjektInfo* projekt, bool redo);
// Carries out the item `id` of the menu last built; 1 when a step was applied.
int32_t ChooseUndoStepMenuItem(ProjektInfo* projekt, bool redo, int32_t id);

// The settings the options page shows and writes ("Factors").
struct UndoOptions
{
    int32_t virtualLevels;  // UndoLevels, 1..999
    int32_t waveLevels;     // model::PhysicalUndoLevels, 1..100
    bool virtualUndo;       // model::UndoFlags bit 0
    bool waveUndo;          // model::UndoFlags bit 1
    bool ramUndoAsDisk;     // model::UndoFlags bit 4
    bool pluginUndo;        // model::UndoFlags bit 5 inverted
};
UndoOptions ReadUndoOptions();
// False (nothing written) when a step count is out of its range.
bool WriteUndoOptions(const UndoOptions& options);
} // namespace halmora::edit

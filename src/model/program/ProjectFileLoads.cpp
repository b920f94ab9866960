#include "model/program/ProjectFileLoads.h"

#include <cstdint>

namespace
{
int32_t g_projectFileLoads = 0;
} // namespace

void EnterProjectFileLoad() { ++g_projectFileLoads; }
void LeaveProjectFileLoad()
{
    if (g_projectFileLoads > 0)
        --g_projectFileLoads;
}
bool IsLoadingProjectFile() { return g_projectFileLoads > 0; }

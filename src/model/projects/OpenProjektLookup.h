// Finding an open project by its file. Main thread; the project list is walked without the list
// lock.
#pragma once

#include "platform/base/WinTypes.h"

struct ProjektInfo;

// The open wave project whose file name (GetProjektFileName, any case) is the path; null when none.
ProjektInfo* FindProjektByName(const char* path);
// The effect host's lookup: the open wave project whose file is `name` inside `folder` (any case;
// `name` alone without a folder); null without a name. The flags are the host's and select nothing.
ProjektInfo* FindProjektForHost(const char* name, const char* folder, DWORD flags);

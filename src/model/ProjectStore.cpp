#include "model/ProjectStore.h"

ProjectStore* g_ProjectStore = nullptr;

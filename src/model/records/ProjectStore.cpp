#include "model/records/ProjectStore.h"

ProjectStore* g_ProjectStore = nullptr;

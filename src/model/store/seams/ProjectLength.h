// Setting a project's length, for the file formats' readers, the data model and the engines above
// it: the edit library's slot of the data model's table (osal/seams/ModelServices.h). That table
// lies below the record layouts, so its pending stand-in can only note its name; until the edit
// library is installed, this sets the length field itself (clamped to 0 .. the longest project).
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::seams
{
void SetProjectLength(ProjektInfo* projekt, int64_t length);
} // namespace halmora::seams

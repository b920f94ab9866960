// Releasing a test track of the format tests and fuzz targets: its file record with the coding
// history and kept chunks, its overview level, the track. No test framework needed.
#pragma once

#include "model/base/Memory.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/tracks/SampleLife.h"

namespace halmora::formats::test
{
inline void DropTestTrack(SampleInfo* s)
{
    if (SiExtension* ext = s->si_Extension)
    {
        if (ext->ext_CodingHistory)
            MyGlobalFreeMemPtr(ext->ext_CodingHistory, static_cast<int32_t>(ext->ext_CodingHistorySize), 9);
        if (ext->ext_KeptChunks)
            MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)), 9);
        MyGlobalFreeMemPtr(ext, sizeof(SiExtension), 9);
        s->si_Extension = nullptr;
    }
    if (s->si_Linked)
    {
        DeleteSample(nullptr, s->si_Linked, 0);
        s->si_Linked = nullptr;
    }
    DeleteSample(nullptr, s, 0);
}
} // namespace halmora::formats::test

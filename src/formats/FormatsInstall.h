// Start-up of the format layer: its functions go into the sample store's seams (the raw write of
// a reader-backed sample, the metadata chunks of a header save, the metadata of an opened wave
// file) and the broadcast defaults are read from the profile. Main thread, once at start-up
// (installing twice is harmless).
#pragma once

#include "model/store/seams/FormatsServices.h"

namespace halmora::formats
{
// What the format layer fills of its table (model/store/seams/FormatsServices.h).
seams::FormatsServices ProvidedFormatsServices();
void InstallFormatsIntoStore();
} // namespace halmora::formats

// The dialogs the import code asks through: the raw-format question for headerless data, the
// "File Format" dialog for audio whose header is missing or damaged, and the file-load options
// dialog. Their windows belong to the user interface, which installs them at start-up
// (app/EngineWiring); until then each slot is a pending stand-in that answers "cancelled".
// Tests answer them by installing their own functions. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::seams
{
// The answer of the raw-format question. word: bits 0-2 the format index (0 16-bit LE, 1 16-bit
// BE, 2 8-bit unsigned, 3 8-bit signed, 4 32-bit float, 5 24-bit LE, 6 24-bit BE, 7 32-bit
// integer LE), bit 15 stereo, bit 14 RAM project; -1 when cancelled.
struct RawFormatAnswer
{
    int32_t word = -1;
    LONG sampleRate = 44100;
    int64_t headerBytes = 0;
};

struct ImportDialogServices
{
    // Asks how the headerless file at path is to be read.
    void (*askRawFormat)(const char* path, RawFormatAnswer* answer);
    // Runs the "File Format" dialog over the wave-format values (LoadOptions.h); 1 on OK, 0 on
    // Cancel, -1 when there is no dialog.
    int32_t (*runWaveFormatDialog)(const char* fileName, int32_t rawMode);
    // Runs the file-load options dialog (several files or one) over the option words; 1 on OK,
    // 0 on Cancel, -1 when there is no dialog (its resource is missing).
    int32_t (*runFileLoadOptionsDialog)(int32_t severalFiles);
};

template <> ServiceTable<ImportDialogServices>& Storage<ImportDialogServices>();
inline const ImportDialogServices& ImportDialogs()
{
    return Storage<ImportDialogServices>().Get();
}
} // namespace halmora::seams

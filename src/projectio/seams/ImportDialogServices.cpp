// The pending stand-ins of ImportDialogServices: each logs its name once and answers
// "cancelled" (the raw-format question) or "no dialog" until the user interface installs its dialog.
#include "projectio/seams/ImportDialogServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<ImportDialogServices> g_importDialogServices{ImportDialogServices{
    .askRawFormat = [](const char*, RawFormatAnswer* answer)
    {
        HALMORA_PENDING("RawFormatQuestion");
        if (answer)
            answer->word = -1;
    },
    .runWaveFormatDialog = [](const char*, int32_t) -> int32_t
    {
        HALMORA_PENDING("WaveFormatDialog");
        return -1;
    },
    .runFileLoadOptionsDialog = [](int32_t) -> int32_t
    {
        HALMORA_PENDING("FileLoadOptionsDialog");
        return -1;
    },
}};
const TableRegistration<ImportDialogServices> g_importDialogRegistration{"ImportDialogServices"};
} // namespace

template <> ServiceTable<ImportDialogServices>& Storage<ImportDialogServices>()
{
    return g_importDialogServices;
}
} // namespace halmora::seams

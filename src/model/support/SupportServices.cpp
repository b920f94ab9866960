// The pending stand-ins of SupportServices: each logs its name once and answers as a window layer
// without windows would, until the application installs the window layer's functions.
#include "model/support/SupportServices.h"

#include "platform/base/Pending.h"

#include <cstring>

namespace halmora::seams
{
namespace
{
int32_t PendingTextWidth(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) * 8 : 0; }

constinit ServiceTable<model::SupportServices> g_supportServices{model::SupportServices{
    .releaseMouseCapture = [] { HALMORA_PENDING("ReleaseCapture"); },
    .waitCursor = [](bool) { HALMORA_PENDING("CWaitCursor"); },
    .measureTextWidth = [](HWND, const char* text) -> int32_t
    {
        HALMORA_PENDING("GetTextExtentPoint32");
        return PendingTextWidth(text);
    },
    .clientWidth = [](HWND) -> int32_t
    {
        HALMORA_PENDING("GetClientRect");
        return 0;
    },
    .measureTextInFont = [](int32_t, const char* text) -> int32_t
    {
        HALMORA_PENDING("GetTextExtentPoint32 (stock font)");
        return PendingTextWidth(text);
    },
    .systemMetric = [](int32_t index) -> int32_t
    {
        HALMORA_PENDING("GetSystemMetrics");
        return index == 45 ? 2 : index == 2 ? 17 : 0;
    },
}};
const TableRegistration<model::SupportServices> g_supportRegistration{"SupportServices"};
} // namespace

template <> ServiceTable<model::SupportServices>& Storage<model::SupportServices>()
{
    return g_supportServices;
}
} // namespace halmora::seams

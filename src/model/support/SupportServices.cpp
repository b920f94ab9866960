#include "model/support/SupportServices.h"

#include "model/base/ServiceTables.h"

#include <cstring>

namespace halmora::model
{
namespace
{
void SupportNothing() {}
void SupportNoWaitCursor(bool) {}
int32_t SupportTextWidth(HWND, const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) * 8 : 0; }
int32_t SupportNoClientWidth(HWND) { return 0; }
int32_t SupportFontWidth(int32_t, const char* text) { return SupportTextWidth(nullptr, text); }
int32_t SupportMetric(int32_t index) { return index == 45 ? 2 : index == 2 ? 17 : 0; }

SupportServices& SupportStorage()
{
    static SupportServices services = DefaultSupportServices();
    return services;
}
} // namespace

SupportServices DefaultSupportServices()
{
    SupportServices s{};
    s.releaseMouseCapture = SupportNothing;
    s.waitCursor = SupportNoWaitCursor;
    s.measureTextWidth = SupportTextWidth;
    s.clientWidth = SupportNoClientWidth;
    s.measureTextInFont = SupportFontWidth;
    s.systemMetric = SupportMetric;
    return s;
}

const SupportServices& Support() { return SupportStorage(); }

SupportServices InstallSupportServices(const SupportServices& services)
{
    return InstallServiceTable(SupportStorage(), services, DefaultSupportServices());
}
} // namespace halmora::model

#include "model/program/ModelProvides.h"

#include "model/program/Notifications.h"

namespace halmora::model
{
seams::ModelServices ProvidedModelServices()
{
    seams::ModelServices s{};
    s.notifyProjectChanged = [](ProjektInfo* projekt, int32_t type)
    { NotifyProjectEvent(projekt, static_cast<NotifyType>(type)); };
    return s;
}
} // namespace halmora::model

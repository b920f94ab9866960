#include "model/store/seams/ProjectLength.h"

#include "model/records/ModelTypes.h"
#include "model/records/ProjektInfo.h"
#include "osal/seams/ModelServices.h"

#include <algorithm>

namespace halmora::seams
{
void SetProjectLength(ProjektInfo* projekt, int64_t length)
{
    const auto slot = Model().setProjectLength;
    slot(projekt, length);
    if (projekt && slot == Storage<ModelServices>().Pending().setProjectLength)
        projekt->pi_Length = std::clamp<int64_t>(length, 0, MAX_PROJEKT_LENGTH);
}
} // namespace halmora::seams

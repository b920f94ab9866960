#include "platform/base/Realtime.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace halmora::rt
{
namespace detail
{
thread_local constinit int32_t t_sectionDepth = 0;
thread_local constinit int32_t t_permittedWaits = 0;
} // namespace detail

bool SetCallingThreadRealtime(int32_t priority)
{
    sched_param param{};
    param.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
} // namespace halmora::rt

// Inside the kernel stand-in: a call we cannot honour says so once on stderr, then stays quiet.
#pragma once

#include <atomic>
#include <cstdio>

#define HALMORA_KERNEL_UNSUPPORTED_ONCE(what)                                                  \
    do                                                                                         \
    {                                                                                          \
        static std::atomic<bool> halmoraKernelLogged_{false};                                  \
        if (!halmoraKernelLogged_.exchange(true, std::memory_order_relaxed))                   \
            std::fprintf(stderr, "kernel: %s is not supported on this system\n", what);        \
    } while (0)

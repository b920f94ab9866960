// Installing a table of services of other subsystems: every member is a function pointer, and a
// member left null keeps its default, so an owner installs only what it has.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace halmora::model
{
// Puts `services` into `current` with null members taken from `defaults`; returns what was
// installed before.
template <typename Table> Table InstallServiceTable(Table& current, const Table& services, const Table& defaults)
{
    using Fn = void (*)();
    static_assert(std::is_trivially_copyable_v<Table> && sizeof(Table) % sizeof(Fn) == 0,
                  "a service table holds function pointers only");
    constexpr std::size_t kCount = sizeof(Table) / sizeof(Fn);
    const Table previous = current;
    Fn in[kCount];
    Fn def[kCount];
    std::memcpy(in, &services, sizeof(in));
    std::memcpy(def, &defaults, sizeof(def));
    for (std::size_t i = 0; i < kCount; ++i)
        if (!in[i])
            in[i] = def[i];
    std::memcpy(static_cast<void*>(&current), in, sizeof(in));
    return previous;
}
} // namespace halmora::model

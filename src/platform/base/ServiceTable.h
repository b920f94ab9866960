// The one mechanism through which a library calls an owner above it: the owner's table of
// functions (a struct of function pointers, one slot per operation), declared once in a
// header the callers include, with a pending stand-in for every slot. The owner installs its
// functions at start-up (app/EngineWiring); a slot it leaves null keeps its pending stand-in,
// so installing the same table twice changes nothing.
//
// A table's header declares the table, its accessor and the specialisation of Storage:
//
//     struct MixerServices { void (*rebuildMixer)(ProjektInfo* projekt); ... };
//     template <> ServiceTable<MixerServices>& Storage<MixerServices>();
//     inline const MixerServices& Mixer() { return Storage<MixerServices>().Get(); }
//
// and its .cpp the storage with the pending stand-ins (constant-initialised, so a table can
// be called during static initialisation):
//
//     constinit ServiceTable<MixerServices> g_mixer{MixerServices{
//         .rebuildMixer = [](ProjektInfo*) { HALMORA_PENDING("RebuildMixer"); }, ...}};
//     template <> ServiceTable<MixerServices>& Storage<MixerServices>() { return g_mixer; }
//
// Threads: tables are installed on the main thread before other threads run (start-up, or a
// test before it starts any); reading a slot takes no lock and may happen on any thread.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace halmora::seams
{
template <typename Table> class ServiceTable
{
    using Slot = void (*)();
    static_assert(std::is_trivially_copyable_v<Table> && sizeof(Table) % sizeof(Slot) == 0,
                  "a service table holds function pointers only");

public:
    static constexpr std::size_t kSlots = sizeof(Table) / sizeof(Slot);

    constexpr explicit ServiceTable(const Table& pending) noexcept : pending_(pending), current_(pending) {}

    const Table& Get() const noexcept { return current_; }
    const Table& Pending() const noexcept { return pending_; }

    // Installs `services`: a null slot gets its pending stand-in. Returns what was installed.
    Table Install(const Table& services) noexcept
    {
        const Table previous = current_;
        Slot in[kSlots];
        Slot pending[kSlots];
        std::memcpy(in, &services, sizeof(in));
        std::memcpy(pending, &pending_, sizeof(pending));
        for (std::size_t i = 0; i < kSlots; ++i)
            if (!in[i])
                in[i] = pending[i];
        std::memcpy(static_cast<void*>(&current_), in, sizeof(in));
        return previous;
    }

    void Reset() noexcept { current_ = pending_; }

    // Slot i is still its pending stand-in (or, in `pending`, has none: a fault of the table).
    bool IsPending(std::size_t i) const noexcept { return SlotOf(current_, i) == SlotOf(pending_, i); }
    bool HasPendingStandIn(std::size_t i) const noexcept { return SlotOf(pending_, i) != nullptr; }

private:
    static Slot SlotOf(const Table& table, std::size_t i) noexcept
    {
        Slot slot;
        std::memcpy(&slot, reinterpret_cast<const unsigned char*>(&table) + i * sizeof(Slot), sizeof(Slot));
        return slot;
    }

    Table pending_;
    Table current_;
};

// The storage of a table; each table's header declares the specialisation, its .cpp defines it.
template <typename Table> ServiceTable<Table>& Storage();

// Every table of the program, registered by its .cpp at static initialisation (tests and the
// start-up check walk them).
struct TableInfo
{
    const char* name;
    std::size_t slotCount; // not "slots": Qt defines that word as a macro
    void (*reset)();
    bool (*isPending)(std::size_t slot);
    bool (*hasPendingStandIn)(std::size_t slot);
};
void RegisterTable(const TableInfo& info);
std::vector<TableInfo> RegisteredTables();
// Every registered table back to its pending stand-ins (tests).
void ResetAllTables();

template <typename Table> struct TableRegistration
{
    explicit TableRegistration(const char* name)
    {
        RegisterTable(TableInfo{name, ServiceTable<Table>::kSlots, [] { Storage<Table>().Reset(); },
                                [](std::size_t i) { return Storage<Table>().IsPending(i); },
                                [](std::size_t i) { return Storage<Table>().HasPendingStandIn(i); }});
    }
};

// Installs an owner's table (null slots: the pending stand-ins); returns what was installed.
template <typename Table> Table Install(const Table& services) { return Storage<Table>().Install(services); }
// Every slot back to its pending stand-in (tests).
template <typename Table> void Reset() { Storage<Table>().Reset(); }

// Replaces one slot of an installed table, keeping the others (null: its pending stand-in); returns
// what the slot held (tests).
template <typename Table, typename Fn> Fn ReplaceSlot(Fn Table::*slot, Fn fn)
{
    Table table = Storage<Table>().Get();
    const Fn previous = table.*slot;
    table.*slot = fn;
    Storage<Table>().Install(table);
    return previous;
}

// Installs a table for the life of a scope and puts back what was installed before (tests).
template <typename Table> class ScopedInstall
{
public:
    explicit ScopedInstall(const Table& services) : previous_(Install(services)) {}
    ~ScopedInstall() { Install(previous_); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

private:
    Table previous_;
};
} // namespace halmora::seams

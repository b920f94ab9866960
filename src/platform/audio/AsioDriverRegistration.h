// Registration of the program's own low-latency drivers: the class of each (its server
// library) and its entry in the machine's driver list, where the device layer finds it.
// Main thread; what installing the program does.
#pragma once

#include <cstdint>
#include <string>

namespace halmora::audio
{
// The driver library in the program's module folders; "" when it is not there.
std::string AsioDriverModulePath();

enum : uint32_t
{
    kRegisterSimulatedAsio = 1,
    kRegisterJackAsio = 2,
    kRegisterAlsaAsio = 4,
};
// The classes (HKEY_CLASSES_ROOT "CLSID\{id}\InprocServer32" = the library) and the entries
// under HKEY_LOCAL_MACHINE "software\onyra\asio\<name>" ("clsid", "description") of the drivers
// named by `which`. False when the library is missing or a key cannot be written (the machine
// store is read-only for a user without administrator rights).
bool RegisterAsioDriverClasses(uint32_t which);
} // namespace halmora::audio

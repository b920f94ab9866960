// Any bytes read as a registry store: no crash, and what we write reads back to the same
// tree (writing it again gives the same text).
#include "platform/profile/RegistryStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    halmora::profile::RegKey first;
    halmora::profile::ParseRegistry(std::string_view(reinterpret_cast<const char*>(data), size), first);
    const std::string text = halmora::profile::SerializeRegistry(first);
    halmora::profile::RegKey second;
    size_t bad = 0;
    halmora::profile::ParseRegistry(text, second, &bad);
    if (bad != 0 || halmora::profile::SerializeRegistry(second) != text) std::abort();
    return 0;
}

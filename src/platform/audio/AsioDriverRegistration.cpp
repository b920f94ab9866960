#include "platform/audio/AsioDriverRegistration.h"

#include "platform/audio/AsioDriverClasses.h"
#include "platform/base/Guid.h"
#include "platform/profile/Registry.h"

#include <sys/stat.h>

namespace halmora::audio
{
namespace
{
bool RegistrationWriteText(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY hkey = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hkey, nullptr) != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegSetValueExA(hkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>(value.size() + 1));
    RegCloseKey(hkey);
    return status == ERROR_SUCCESS;
}
} // namespace

std::string AsioDriverModulePath()
{
    for (const std::string& folder : halmora::com::ProgramModuleFolders())
    {
        const std::string path = folder + "/" + kAsioDriverModuleName;
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return std::string();
}

bool RegisterAsioDriverClasses(uint32_t which)
{
    const std::string library = AsioDriverModulePath();
    if (library.empty())
        return false;
    struct Driver
    {
        uint32_t bit;
        CLSID clsid;
        const char* name;
    };
    static const Driver kDrivers[] = {{kRegisterSimulatedAsio, CLSID_HalmoraSimulatedAsio, "Halmora Simulated"},
                                      {kRegisterJackAsio, CLSID_HalmoraJackAsio, "Halmora JACK"},
                                      {kRegisterAlsaAsio, CLSID_HalmoraAlsaAsio, "Halmora ALSA"}};
    bool ok = true;
    for (const Driver& d : kDrivers)
    {
        if (!(which & d.bit))
            continue;
        const std::string id = halmora::FormatGuid(d.clsid);
        ok = RegistrationWriteText(HKEY_CLASSES_ROOT, "CLSID\\" + id + "\\InprocServer32", nullptr, library) && ok;
        const std::string entry = std::string("software\\onyra\\asio\\") + d.name;
        ok = RegistrationWriteText(HKEY_LOCAL_MACHINE, entry, "clsid", id) && ok;
        ok = RegistrationWriteText(HKEY_LOCAL_MACHINE, entry, "description", d.name) && ok;
    }
    return ok;
}
} // namespace halmora::audio

#include "platform/com/Com.h"

#include "platform/base/Guid.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Module.h"
#include "platform/profile/Registry.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace
{
struct ClassTableEntry
{
    HMODULE module = nullptr;
    DllGetClassObjectFunction entry = nullptr;
};

// Loaded server libraries by resolved path. They are never unloaded: objects they made may
// outlive every reference the table could count.
std::mutex g_classTableMutex;
std::map<std::string, ClassTableEntry>& ClassTableModules()
{
    static std::map<std::string, ClassTableEntry> modules;
    return modules;
}

// A refusal is logged once per library path, so a repeated look-up stays quiet.
void ClassTableLogOnce(const std::string& path, const char* what)
{
    static std::set<std::string> logged;
    if (logged.insert(path + '\n' + what).second)
        std::fprintf(stderr, "com: %s: %s\n", path.c_str(), what);
}
} // namespace

namespace halmora::com
{
std::string RegisteredServerPath(REFCLSID rclsid)
{
    const std::string key = "CLSID\\" + halmora::FormatGuid(rclsid) + "\\InprocServer32";
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return std::string();
    char path[1024] = {};
    DWORD size = sizeof path - 1;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(hkey);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    return std::string(path);
}
} // namespace halmora::com

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pServerInfo, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pServerInfo)
        return E_INVALIDARG;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;

    const std::string path = halmora::com::RegisteredServerPath(rclsid);
    if (path.empty())
        return REGDB_E_CLASSNOTREG;

    std::unique_lock<std::mutex> lock(g_classTableMutex);
    auto& modules = ClassTableModules();
    auto found = modules.find(path);
    if (found == modules.end())
    {
        if (!halmora::com::IsProgramModulePath(path.c_str()))
        {
            ClassTableLogOnce(path, "not a library of the program's module folders");
            return CO_E_DLLNOTFOUND;
        }
        ClassTableEntry entry;
        entry.module = LoadLibraryA(path.c_str());
        if (!entry.module)
        {
            ClassTableLogOnce(path, "cannot be loaded");
            return CO_E_ERRORINDLL;
        }
        entry.entry = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(entry.module, "DllGetClassObject"));
        if (!entry.entry)
        {
            FreeLibrary(entry.module);
            ClassTableLogOnce(path, "exports no DllGetClassObject");
            return CO_E_ERRORINDLL;
        }
        found = modules.emplace(path, entry).first;
    }
    const DllGetClassObjectFunction get = found->second.entry;
    lock.unlock();
    // The server runs without the table's lock: it may create further objects through it.
    return get(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_UNEXPECTED;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    factory->Release();
    return hr;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid)
{
    if (!lpsz || !pclsid)
        return E_INVALIDARG;
    std::string text;
    for (const WCHAR* p = lpsz; *p && text.size() < 40; ++p)
    {
        if (*p > 0x7F)
            return CO_E_CLASSSTRING;
        text.push_back(static_cast<char>(*p));
    }
    if (text.size() != 38 || text.front() != '{')
        return CO_E_CLASSSTRING;
    CLSID parsed{};
    if (!halmora::ParseGuid(text, &parsed))
        return CO_E_CLASSSTRING;
    *pclsid = parsed;
    return S_OK;
}

#include "platform/kernel/Module.h"

#include "platform/kernel/KernelLog.h"
#include "platform/kernel/LastError.h"

#include "platform/base/Utf.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace
{
struct LoadedModule
{
    std::string path;
    uint32_t loads = 0;
};

struct ModuleTable
{
    std::mutex lock;
    std::map<void*, LoadedModule> byHandle;
};

ModuleTable& Modules()
{
    static ModuleTable* table = new ModuleTable;
    return *table;
}

thread_local std::string moduleLoadMessageOfThread;

void* ProgramHandle()
{
    static void* handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

HMODULE FailLoad(DWORD error, std::string message)
{
    moduleLoadMessageOfThread = std::move(message);
    SetLastError(error);
    return nullptr;
}

bool IsKnownModule(void* handle)
{
    if (handle != nullptr && handle == ProgramHandle())
        return true;
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.byHandle.count(handle) != 0;
}
} // namespace

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE, DWORD dwFlags)
{
    if (dwFlags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
        HALMORA_KERNEL_UNSUPPORTED_ONCE("LoadLibraryEx as a data file");
        return FailLoad(ERROR_NOT_SUPPORTED, "loading as a data file is not supported");
    }
    if (lpLibFileName == nullptr || lpLibFileName[0] != '/')
        return FailLoad(ERROR_MOD_NOT_FOUND, "not an absolute path");
    struct stat info{};
    if (stat(lpLibFileName, &info) != 0 || !S_ISREG(info.st_mode))
        return FailLoad(ERROR_MOD_NOT_FOUND, std::string(lpLibFileName) + ": no such file");
    dlerror();
    void* handle = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* text = dlerror();
        std::string message = text ? text : "cannot load";
        // The file itself exists, so "cannot open" speaks of a dependency.
        const bool missingDependency = message.find("cannot open shared object file") != std::string::npos;
        return FailLoad(missingDependency ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT, std::move(message));
    }
    {
        ModuleTable& table = Modules();
        std::lock_guard<std::mutex> guard(table.lock);
        LoadedModule& module = table.byHandle[handle];
        if (module.loads++ == 0)
            module.path = lpLibFileName;
    }
    moduleLoadMessageOfThread.clear();
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    return LoadLibraryExA(lpLibFileName, nullptr, 0);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (lpLibFileName == nullptr)
        return FailLoad(ERROR_MOD_NOT_FOUND, "no name");
    const std::string name = halmora::Utf16ToUtf8(std::u16string_view(lpLibFileName, halmora::Utf16Length(lpLibFileName)));
    return LoadLibraryExA(name.c_str(), nullptr, 0);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    void* handle = reinterpret_cast<void*>(hLibModule);
    if (handle != nullptr && handle == ProgramHandle())
        return TRUE;
    {
        ModuleTable& table = Modules();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.byHandle.find(handle);
        if (it == table.byHandle.end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--it->second.loads == 0)
            table.byHandle.erase(it);
    }
    // Outside the lock: the module's finalisers may load or free modules themselves.
    dlclose(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    void* handle = reinterpret_cast<void*>(hModule);
    if (!IsKnownModule(handle))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A value below 0x10000 is an ordinal on the original; our modules export names only.
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(handle, lpProcName);
    if (symbol == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName == nullptr)
        return reinterpret_cast<HMODULE>(ProgramHandle());
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& [handle, module] : table.byHandle)
    {
        const size_t slash = module.path.rfind('/');
        const char* fileName = module.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (module.path == lpModuleName || std::strcmp(fileName, lpModuleName) == 0)
            return reinterpret_cast<HMODULE>(handle);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string path;
    void* handle = reinterpret_cast<void*>(hModule);
    if (handle == nullptr || handle == ProgramHandle())
    {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
        if (n <= 0 || static_cast<size_t>(n) >= sizeof(buffer))
        {
            SetLastError(ERROR_GEN_FAILURE);
            return 0;
        }
        path.assign(buffer, static_cast<size_t>(n));
    }
    else
    {
        ModuleTable& table = Modules();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.byHandle.find(handle);
        if (it == table.byHandle.end())
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = it->second.path;
    }
    if (lpFilename == nullptr || nSize == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize)
    {
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    const size_t kept = halmora::Utf8CutPoint(path.c_str(), nSize - 1);
    std::memcpy(lpFilename, path.data(), kept);
    lpFilename[kept] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

namespace halmora::kernel
{
std::string LastModuleLoadMessage()
{
    return moduleLoadMessageOfThread;
}
} // namespace halmora::kernel

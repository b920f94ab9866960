// The in-process part of the component object model: interface base, class factories, the
// class table that makes objects by class id, and class-id text.
//
// The class table serves in-process servers only. A class is found under the registry key
// HKEY_CLASSES_ROOT\CLSID\{class id}\InprocServer32 (its default value is the library's
// path); the library must be one of our own shared objects in a program module folder
// (IsProgramModulePath), and it must export DllGetClassObject. Libraries stay loaded until the
// process ends. Anything else (local servers, aggregation, apartments) is refused with the
// documented failure code and logged once.
//
// Threads: any thread; the table is guarded by a mutex, so not from real-time threads.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

using LPVOID = void*;
using LPCOLESTR = const WCHAR*;

// The two interfaces every in-process server speaks. Objects count their references and free
// themselves when the last one is released.
struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown
{
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// The identifiers of the two interfaces (values of the original platform).
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004015Fu);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

// The entry point every server library exports.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

// The class object of a class. Only CLSCTX_INPROC_SERVER is served (anything else without it
// gives REGDB_E_CLASSNOTREG); pServerInfo must be null. REGDB_E_CLASSNOTREG when the class is
// not registered, CO_E_DLLNOTFOUND when its library is missing or not in a program module
// folder, CO_E_ERRORINDLL when the library cannot be loaded or lacks the entry point; else
// the server's own answer.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pServerInfo, REFIID riid, LPVOID* ppv);
// CoGetClassObject for IClassFactory, then CreateInstance. Aggregation (an outer object) is
// refused with CLASS_E_NOAGGREGATION.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces required); CO_E_CLASSSTRING for any
// other text, *pclsid then untouched.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);

namespace halmora::com
{
// The folders our own loadable objects may come from: the running program's folder, its
// "../lib/halmora" and, in a build tree, the build's module folder. Real paths, no trailing
// slash, only those that exist.
std::vector<std::string> ProgramModuleFolders();
// True for an absolute path of a regular file that lies (after resolving links) directly or
// below one of ProgramModuleFolders(), is not writable by everyone and whose folder is not
// writable by everyone either.
bool IsProgramModulePath(const char* path);
// The library path registered for a class ("" when none).
std::string RegisteredServerPath(REFCLSID rclsid);
} // namespace halmora::com

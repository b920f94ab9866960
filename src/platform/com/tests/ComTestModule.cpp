// A small in-process server for the class-table tests: one class whose objects answer a
// number, and (built a second time without the entry point) a library that is no server.
#include "platform/com/Com.h"

#include <atomic>

namespace
{
constexpr CLSID kComTestClass = {0x6d2a4c10, 0x1f3e, 0x4a57, {0x9c, 0x11, 0x52, 0x0b, 0x7e, 0x33, 0x84, 0x01}};

struct ComTestObject : IUnknown
{
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown)
        {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }
    virtual ~ComTestObject() = default;
};

struct ComTestFactory : IClassFactory
{
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory)
        {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new ComTestObject;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};
ComTestFactory g_comTestFactory;
} // namespace

#ifndef COM_TEST_NO_ENTRY
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!(rclsid == kComTestClass))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_comTestFactory.QueryInterface(riid, ppv);
}
#else
extern "C" __attribute__((visibility("default"))) int ComTestNotAServer()
{
    // Referenced so that the library holds the same class as the server.
    return g_comTestFactory.LockServer(TRUE) == S_OK && kComTestClass.Data1 != 0 ? 1 : 0;
}
#endif

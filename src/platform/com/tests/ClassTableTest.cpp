#include "platform/com/Com.h"

#include "platform/base/Guid.h"
#include "platform/profile/Registry.h"
#include "platform/profile/tests/TempConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr CLSID kTestClass = {0x6d2a4c10, 0x1f3e, 0x4a57, {0x9c, 0x11, 0x52, 0x0b, 0x7e, 0x33, 0x84, 0x01}};
constexpr CLSID kOtherClass = {0x6d2a4c10, 0x1f3e, 0x4a57, {0x9c, 0x11, 0x52, 0x0b, 0x7e, 0x33, 0x84, 0x02}};

class ClassTableTest : public profiletest::TempConfig
{
protected:
    static void Register(const CLSID& clsid, const std::string& path)
    {
        const std::string key = "CLSID\\" + halmora::FormatGuid(clsid) + "\\InprocServer32";
        HKEY hkey = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hkey, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
        RegCloseKey(hkey);
    }
};

TEST_F(ClassTableTest, CreatesAnObjectOfARegisteredClassFromAProgramModule)
{
    ASSERT_TRUE(halmora::com::IsProgramModulePath(COM_TEST_MODULE_PATH));
    Register(kTestClass, COM_TEST_MODULE_PATH);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Release(), 0u);

    IClassFactory* factory = nullptr;
    EXPECT_EQ(CoGetClassObject(kTestClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_NE(factory, nullptr);
    IUnknown* outer = object;
    EXPECT_EQ(CoCreateInstance(kTestClass, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(ClassTableTest, RefusesWhatIsNotAServerOfOurs)
{
    void* object = reinterpret_cast<void*>(1);
    // Not registered; the class of a registered library that does not serve it; only a local
    // server asked for.
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    Register(kOtherClass, COM_TEST_MODULE_PATH);
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    Register(kTestClass, COM_TEST_MODULE_PATH);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);

    // A library without the entry point, and a copy of a good one outside the module folders.
    Register(kTestClass, COM_TEST_NO_ENTRY_PATH);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_ERRORINDLL);
    const std::string copy = root + "/ComTestModule.so";
    std::filesystem::copy_file(COM_TEST_MODULE_PATH, copy);
    EXPECT_FALSE(halmora::com::IsProgramModulePath(copy.c_str()));
    Register(kTestClass, copy);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
    Register(kTestClass, root + "/missing.so");
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
    EXPECT_FALSE(halmora::com::IsProgramModulePath("relative/ComTestModule.so"));
}

TEST(ClassIdText, ParsesOnlyTheBracedForm)
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"{6D2A4C10-1f3e-4A57-9C11-520B7E338401}", &clsid), S_OK);
    EXPECT_TRUE(clsid == kTestClass);
    for (const char16_t* bad : {u"6D2A4C10-1F3E-4A57-9C11-520B7E338401", u"{6D2A4C10-1F3E-4A57-9C11-520B7E33840}",
                                u"{6D2A4C10-1F3E-4A57-9C11-520B7E3384011}", u"{6D2A4C10+1F3E-4A57-9C11-520B7E338401}",
                                u"", u"{6D2A4C10-1F3E-4A57-9C11-520B7E33840\u00e9}"})
    {
        CLSID untouched = kOtherClass;
        EXPECT_EQ(CLSIDFromString(bad, &untouched), CO_E_CLASSSTRING);
        EXPECT_TRUE(untouched == kOtherClass);
    }
}
} // namespace

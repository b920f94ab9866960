#include "platform/profile/Registry.h"

#include "platform/profile/RegistryStore.h"
#include "TempConfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using profiletest::TempConfig;

class Registry : public TempConfig
{
protected:
    HKEY Create(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, sam, nullptr, &key, disposition), ERROR_SUCCESS) << path;
        return key;
    }
    std::string UserStore() const { return ReadFile(UserFolder() + "/registry/user.reg"); }
};

std::string Bytes(const char* data, size_t n) { return std::string(data, n); }

TEST_F(Registry, EveryValueTypeRoundTripsWithItsSizeRules)
{
    struct Case
    {
        const char* name;
        DWORD type;
        std::string data;
    };
    const Case cases[] = {
        {"Text", REG_SZ, Bytes("C:\\Pfad \"x\" Gr\xC3\xBC\xC3\x9F" "e\0", 21)},
        {"Expand", REG_EXPAND_SZ, Bytes("%HOME%/x\0", 9)},
        {"Multi", REG_MULTI_SZ, Bytes("a\0bc\0\0", 6)},
        {"Dword", REG_DWORD, Bytes("\x2A\0\0\x80", 4)},
        {"Qword", REG_QWORD, Bytes("\1\2\3\4\5\6\7\x88", 8)},
        {"Binary", REG_BINARY, Bytes("\0\xFF\n\r]\"", 6)},
        {"EmptyBinary", REG_BINARY, std::string()},
        {"", REG_SZ, Bytes("default\0", 8)},
        {"Unterminated", REG_SZ, "abc"},
        {"Odd\\Name \"q\"\t", REG_DWORD, Bytes("\1\0", 2)}, // a DWORD of the wrong size stays as given
    };
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test\\Values");
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegCloseKey(key);

    // Read through a fresh handle, then again from the store's text alone.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\test\\VALUES", 0, KEY_READ | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    for (const Case& c : cases)
    {
        const auto size = static_cast<DWORD>(c.data.size());
        DWORD type = 0, cb = 0;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(cb, size) << c.name;
        BYTE buf[64];
        if (size > 0)
        {
            cb = size - 1;
            EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, buf, &cb), ERROR_MORE_DATA) << c.name;
            EXPECT_EQ(cb, size);
        }
        std::memset(buf, 0xEE, sizeof buf);
        cb = sizeof buf;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, buf, &cb), ERROR_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), c.data) << c.name;
    }
    // A text stored without its NUL reads back terminated when there is room.
    char text[8];
    DWORD cb = sizeof text;
    RegQueryValueExA(key, "unterminated", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb);
    EXPECT_EQ(cb, 3u);
    EXPECT_STREQ(text, "abc");
    RegCloseKey(key);

    halmora::profile::RegKey parsed;
    size_t bad = 99;
    halmora::profile::ParseRegistry(UserStore(), parsed, &bad);
    EXPECT_EQ(bad, 0u);
    const halmora::profile::RegKey* values = parsed.FindSubkey("software");
    values = values ? values->FindSubkey("test") : nullptr;
    values = values ? values->FindSubkey("values") : nullptr;
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->name, "Values");
    ASSERT_EQ(values->values.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(values->values[i].name, cases[i].name);
        EXPECT_EQ(values->values[i].type, cases[i].type);
        EXPECT_EQ(values->values[i].data, cases[i].data) << cases[i].name;
    }
}

TEST_F(Registry, StoreTextIsReadableAndEditableOutside)
{
    WriteFile(root + "/machine/machine.reg", "HalmoraRegistry 1\n"
                                             "; written by hand\n"
                                             "[SOFTWARE\\Onyra\\ProgramPathes]\n"
                                             "\"Veltrano\"=1:\"/opt/v\\\\x.exe\"\n"
                                             "\"Count\"=4:dword:0000002a\n"
                                             "@=3:hex:01,ff\n"
                                             "[Odd%5Dkey%25]\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\onyra\\programpathes", 0, KEY_READ, &key), ERROR_SUCCESS);
    char path[32];
    DWORD cb = sizeof path, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "VELTRANO", nullptr, &type, reinterpret_cast<BYTE*>(path), &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(cb, 13u);
    EXPECT_STREQ(path, "/opt/v\\x.exe");
    DWORD count = 0;
    cb = sizeof count;
    EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &cb), ERROR_SUCCESS);
    EXPECT_EQ(count, 42u);
    BYTE def[4];
    cb = sizeof def;
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, def, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(cb, 2u);

    // An outside edit is seen by the open handle.
    WriteFile(root + "/machine/machine.reg",
              "HalmoraRegistry 1\n[SOFTWARE\\Onyra\\ProgramPathes]\n\"Count\"=4:dword:00000007\n");
    cb = sizeof count;
    EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &cb), ERROR_SUCCESS);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(RegQueryValueExA(key, "Veltrano", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, KeyNamesWithEscapesSurviveTheStore)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Odd]Name%41\\x\x01y\\\xC3\xA9t\xC3\xA9");
    RegCloseKey(key);
    halmora::profile::RegKey parsed;
    size_t bad = 99;
    halmora::profile::ParseRegistry(UserStore(), parsed, &bad);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(halmora::profile::SerializeRegistry(parsed), UserStore());
    const auto* k = parsed.FindSubkey("software");
    k = k ? k->FindSubkey("odd]name%41") : nullptr;
    k = k ? k->FindSubkey("x\x01y") : nullptr;
    ASSERT_NE(k, nullptr);
    EXPECT_NE(k->FindSubkey("\xC3\xA9t\xC3\xA9"), nullptr);
}

TEST_F(Registry, EnumerationOrderAndInfo)
{
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    for (const char* sub : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(key, sub));
    RegCloseKey(Create(HKEY_CURRENT_USER, "software\\ENUM", KEY_READ, &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    const DWORD one = 1;
    for (const char* name : {"zeta", "Eta", "a-much-longer-name"})
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);

    std::vector<std::string> names;
    char name[16];
    DWORD cch = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, cch = sizeof name)
    {
        EXPECT_EQ(cch, std::strlen(name));
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    cch = 5; // "Alpha" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    names.clear();
    cch = sizeof name;
    DWORD cb = 0, type = 0;
    for (DWORD i = 0; RegEnumValueA(key, i, name, &cch, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS;
         ++i, cch = sizeof name)
        names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Eta"})); // the long name does not fit
    cch = 64;
    char longName[64];
    DWORD value = 0;
    cb = 2;
    EXPECT_EQ(RegEnumValueA(key, 2, longName, &cch, nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb),
              ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);
    cch = 64;
    EXPECT_EQ(RegEnumValueA(key, 3, longName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 18u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(key);
}

TEST_F(Registry, ErrorsOfMissingClosedReadOnlyAndDeletedKeys)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);

    HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Err");
    RegCloseKey(Create(parent, "Child\\Grandchild"));
    EXPECT_EQ(RegQueryValueExA(parent, "none", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(parent, "none"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_ACCESS_DENIED); // has a subkey
    EXPECT_EQ(RegDeleteKeyA(parent, "Nothing"), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(RegOpenKeyExA(parent, "child", 0, KEY_READ, &key), ERROR_SUCCESS);
    const DWORD v = 5;
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    HKEY grandchild = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "New", 0, nullptr, 0, KEY_READ, nullptr, &grandchild, nullptr),
              ERROR_ACCESS_DENIED);

    HKEY doomed = nullptr;
    ASSERT_EQ(RegOpenKeyExA(parent, "Child\\GRANDCHILD", 0, KEY_ALL_ACCESS, &doomed), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child\\Grandchild"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(doomed, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(doomed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(doomed, "x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    RegCloseKey(parent);
}

TEST_F(Registry, MachineStoreWithoutWriteAccessRefusesChanges)
{
    // A machine folder that does not exist cannot be written to, for any user.
    ::setenv("HALMORA_MACHINE_REGISTRY_DIR", (root + "/absent").c_str(), 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the super-user";
    ::setenv("HALMORA_MACHINE_REGISTRY_DIR", (root + "/machine").c_str(), 1);
    WriteFile(root + "/machine/machine.reg", "HalmoraRegistry 1\n[SOFTWARE\\X]\n");
    ::chmod((root + "/machine").c_str(), 0555);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ::chmod((root + "/machine").c_str(), 0755);
}

TEST_F(Registry, ClassesRootIsTheUsersClassesKey)
{
    HKEY key = nullptr;
    // Readable before anything is stored: an empty root.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    char name[8];
    DWORD cch = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);

    key = Create(HKEY_CLASSES_ROOT, ".zez");
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Halmora.Project"), 16);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\.ZEZ", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    char text[32];
    DWORD cb = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Halmora.Project");
    RegCloseKey(key);
}
} // namespace

#include "platform/profile/Registry.h"

#include "platform/profile/AtomicFile.h"
#include "platform/profile/ConfigFolder.h"
#include "platform/profile/RegistryStore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace halmora::profile
{
namespace
{
enum class RegHiveKind
{
    User,
    Machine
};

struct RegHive
{
    std::string path;
    FileSignature signature;
    RegKey root;
    bool loaded = false;
};

struct RegOpenKey
{
    RegHiveKind hive = RegHiveKind::User;
    std::vector<std::string> path;
    REGSAM access = 0;
    // A root handle (or a handle opened on one with an empty path) names a key that
    // exists even when its path is not in the store yet (HKEY_CLASSES_ROOT's folder).
    bool root = false;
};

constexpr REGSAM kRegWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 /*DELETE*/ |
                                   0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;
constexpr REGSAM kRegViewFlags = KEY_WOW64_32KEY | KEY_WOW64_64KEY;

// One lock for the stores and the handle table: registry calls are rare and short.
std::mutex g_regMutex;
std::unordered_map<std::string, RegHive> g_regHives; // by store file
std::unordered_map<uintptr_t, RegOpenKey> g_regHandles;
uintptr_t g_nextRegHandle = 0x1000;

std::string RegHiveFolder(RegHiveKind kind)
{
    return kind == RegHiveKind::User ? UserConfigFolder() + "/registry" : MachineRegistryFolder();
}

std::string RegHiveFile(RegHiveKind kind)
{
    return RegHiveFolder(kind) + (kind == RegHiveKind::User ? "/user.reg" : "/machine.reg");
}

// Callers of the helpers below hold g_regMutex.
RegHive& LoadRegHive(RegHiveKind kind)
{
    const std::string file = RegHiveFile(kind);
    RegHive& hive = g_regHives[file];
    const FileSignature sig = SignatureOf(file);
    if (!hive.loaded || !(sig == hive.signature))
    {
        hive.path = file;
        std::string text;
        if (sig.exists && ReadWholeFile(file, text)) ParseRegistry(text, hive.root);
        else ParseRegistry({}, hive.root);
        hive.signature = sig;
        hive.loaded = true;
    }
    return hive;
}

bool RegHiveWritable(RegHiveKind kind)
{
    const std::string folder = RegHiveFolder(kind);
    // The user's store folder is ours to create; the machine's must exist.
    if (kind == RegHiveKind::User && !MakeFolders(folder)) return false;
    if (::access(folder.c_str(), W_OK) != 0) return false;
    const std::string file = RegHiveFile(kind);
    return ::access(file.c_str(), F_OK) != 0 || ::access(file.c_str(), W_OK) == 0;
}

LONG SaveRegHive(RegHive& hive)
{
    const int err = WriteFileAtomically(hive.path, SerializeRegistry(hive.root));
    if (err)
    {
        hive.loaded = false; // the next call reads what the disk really holds
        return err == EACCES || err == EPERM || err == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
    }
    hive.signature = SignatureOf(hive.path);
    return ERROR_SUCCESS;
}

LONG ResolveRegHandle(HKEY h, RegOpenKey& out)
{
    if (h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE || h == HKEY_CLASSES_ROOT)
    {
        out = RegOpenKey{};
        out.hive = h == HKEY_LOCAL_MACHINE ? RegHiveKind::Machine : RegHiveKind::User;
        if (h == HKEY_CLASSES_ROOT) out.path = {"Software", "Classes"};
        out.access = KEY_ALL_ACCESS;
        out.root = true;
        return ERROR_SUCCESS;
    }
    const auto it = g_regHandles.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_regHandles.end()) return ERROR_INVALID_HANDLE;
    out = it->second;
    return ERROR_SUCCESS;
}

RegKey* WalkRegPath(RegKey& root, const std::vector<std::string>& path)
{
    RegKey* key = &root;
    for (const std::string& n : path)
        if (!(key = key->FindSubkey(n))) return nullptr;
    return key;
}

// The key a handle names, for reading. A root whose path is not stored reads as empty.
LONG RegKeyForRead(const RegOpenKey& k, const RegKey*& key)
{
    static const RegKey emptyKey;
    key = WalkRegPath(LoadRegHive(k.hive).root, k.path);
    if (key) return ERROR_SUCCESS;
    if (!k.root) return ERROR_KEY_DELETED;
    key = &emptyKey;
    return ERROR_SUCCESS;
}

// The key a handle names, for a change; a root's path is created on demand.
LONG RegKeyForWrite(const RegOpenKey& k, RegHive*& hive, RegKey*& key)
{
    if (!RegHiveWritable(k.hive)) return ERROR_ACCESS_DENIED;
    hive = &LoadRegHive(k.hive);
    key = WalkRegPath(hive->root, k.path);
    if (key) return ERROR_SUCCESS;
    if (!k.root) return ERROR_KEY_DELETED;
    key = &hive->root;
    for (const std::string& n : k.path) key = &key->AddSubkey(n);
    return ERROR_SUCCESS;
}

LONG GrantRegAccess(RegHiveKind hive, REGSAM wanted, REGSAM& granted)
{
    wanted &= ~kRegViewFlags;
    const bool writable = RegHiveWritable(hive);
    if (wanted & REG_MAXIMUM_ALLOWED)
    {
        granted = writable ? KEY_ALL_ACCESS : KEY_READ;
        return ERROR_SUCCESS;
    }
    if ((wanted & kRegWriteRights) && !writable) return ERROR_ACCESS_DENIED;
    granted = wanted;
    return ERROR_SUCCESS;
}

HKEY NewRegHandle(RegOpenKey key)
{
    const uintptr_t id = g_nextRegHandle;
    g_nextRegHandle += 4;
    g_regHandles.emplace(id, std::move(key));
    return reinterpret_cast<HKEY>(id);
}

std::vector<std::string> JoinRegPath(const std::vector<std::string>& base, LPCSTR sub)
{
    std::vector<std::string> path = base;
    for (std::string& n : SplitRegistryPath(sub ? sub : "")) path.push_back(std::move(n));
    return path;
}

FILETIME RegHiveTime(const RegHive& hive)
{
    // 100-ns intervals since 1601 from the store file's modification time.
    const uint64_t t = hive.signature.exists
                           ? static_cast<uint64_t>(hive.signature.mtimeNs / 100) + 116444736000000000ull
                           : 0;
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

bool IsRegTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
} // namespace
} // namespace halmora::profile

namespace hpr = halmora::profile;

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey parent;
    if (const LONG r = hpr::ResolveRegHandle(hKey, parent)) return r;
    hpr::RegOpenKey key = parent;
    key.path = hpr::JoinRegPath(parent.path, lpSubKey);
    key.root = parent.root && key.path.size() == parent.path.size();
    const hpr::RegKey* found = nullptr;
    if (hpr::RegKeyForRead(key, found) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    if (const LONG r = hpr::GrantRegAccess(key.hive, samDesired, key.access)) return r;
    *phkResult = hpr::NewRegHandle(std::move(key));
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/, DWORD /*dwOptions*/,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey parent;
    if (const LONG r = hpr::ResolveRegHandle(hKey, parent)) return r;
    hpr::RegOpenKey key = parent;
    key.path = hpr::JoinRegPath(parent.path, lpSubKey);
    key.root = parent.root && key.path.size() == parent.path.size();
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (!hpr::WalkRegPath(hpr::LoadRegHive(key.hive).root, key.path) && !key.root)
    {
        if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        hpr::RegHive* hive = nullptr;
        hpr::RegKey* base = nullptr;
        if (const LONG r = hpr::RegKeyForWrite(parent, hive, base)) return r;
        for (size_t i = parent.path.size(); i < key.path.size(); ++i) base = &base->AddSubkey(key.path[i]);
        if (const LONG r = hpr::SaveRegHive(*hive)) return r;
        disposition = REG_CREATED_NEW_KEY;
    }
    if (const LONG r = hpr::GrantRegAccess(key.hive, samDesired, key.access)) return r;
    *phkResult = hpr::NewRegHandle(std::move(key));
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey)
{
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    std::lock_guard lock(hpr::g_regMutex);
    return hpr::g_regHandles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData)
{
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const hpr::RegKey* key = nullptr;
    if (const LONG r = hpr::RegKeyForRead(k, key)) return r;
    const hpr::RegValue* v = key->FindValue(lpValueName ? lpValueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    if (!lpcbData) return ERROR_SUCCESS;
    const auto size = static_cast<DWORD>(v->data.size());
    if (!lpData)
    {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size)
    {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, v->data.data(), size);
    if (hpr::IsRegTextType(v->type) && *lpcbData > size && (size == 0 || lpData[size - 1] != 0)) lpData[size] = 0;
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                       DWORD cbData)
{
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    hpr::RegHive* hive = nullptr;
    hpr::RegKey* key = nullptr;
    if (const LONG r = hpr::RegKeyForWrite(k, hive, key)) return r;
    key->SetValue(lpValueName ? lpValueName : "", dwType,
                  std::string(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0));
    return hpr::SaveRegHive(*hive);
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD /*lpReserved*/,
                      LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    if (!(k.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    const hpr::RegKey* key = nullptr;
    if (const LONG r = hpr::RegKeyForRead(k, key)) return r;
    if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key->subkeys.begin();
    std::advance(it, dwIndex);
    const std::string& name = it->second->name;
    if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = hpr::RegHiveTime(hpr::LoadRegHive(k.hive));
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD /*lpReserved*/,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const hpr::RegKey* key = nullptr;
    if (const LONG r = hpr::RegKeyForRead(k, key)) return r;
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const hpr::RegValue& v = key->values[dwIndex];
    if (v.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    if (lpType) *lpType = v.type;
    if (!lpcbData) return ERROR_SUCCESS;
    const auto size = static_cast<DWORD>(v.data.size());
    if (lpData && *lpcbData < size)
    {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData) std::memcpy(lpData, v.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    const std::vector<std::string> path = hpr::JoinRegPath(k.path, lpSubKey);
    // A root cannot be deleted; HKEY_CLASSES_ROOT's folder counts as one.
    if (path.size() <= (k.root ? k.path.size() : 0)) return ERROR_ACCESS_DENIED;
    if (!hpr::RegHiveWritable(k.hive)) return ERROR_ACCESS_DENIED;
    hpr::RegHive& hive = hpr::LoadRegHive(k.hive);
    hpr::RegKey* parent = hpr::WalkRegPath(hive.root, {path.begin(), path.end() - 1});
    hpr::RegKey* key = parent ? parent->FindSubkey(path.back()) : nullptr;
    if (!key) return ERROR_FILE_NOT_FOUND;
    if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->RemoveSubkey(path.back());
    return hpr::SaveRegHive(hive);
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!hpr::RegHiveWritable(k.hive)) return ERROR_ACCESS_DENIED;
    hpr::RegHive& hive = hpr::LoadRegHive(k.hive);
    hpr::RegKey* key = hpr::WalkRegPath(hive.root, k.path);
    if (!key) return k.root ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    if (!key->RemoveValue(lpValueName ? lpValueName : "")) return ERROR_FILE_NOT_FOUND;
    return hpr::SaveRegHive(hive);
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD /*lpReserved*/, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime)
{
    std::lock_guard lock(hpr::g_regMutex);
    hpr::RegOpenKey k;
    if (const LONG r = hpr::ResolveRegHandle(hKey, k)) return r;
    if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const hpr::RegKey* key = nullptr;
    if (const LONG r = hpr::RegKeyForRead(k, key)) return r;
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, sub] : key->subkeys) maxSub = std::max(maxSub, static_cast<DWORD>(sub->name.size()));
    for (const hpr::RegValue& v : key->values)
    {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = hpr::RegHiveTime(hpr::LoadRegHive(k.hive));
    return ERROR_SUCCESS;
}

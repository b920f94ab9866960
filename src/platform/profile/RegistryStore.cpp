#include "platform/profile/RegistryStore.h"

#include "platform/profile/Registry.h"

#include <cstdio>
#include <cstring>

namespace halmora::profile
{
namespace
{
constexpr std::string_view kRegistryHeader = "HalmoraRegistry 1";

std::string FoldRegName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameRegName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void AppendRegEscaped(std::string& out, std::string_view text)
{
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (u < 0x20 || u == 0x7F)
        {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
        else out += c;
    }
}

// In a key path '\' joins the names, so a name escapes with '%' instead.
void AppendRegKeyName(std::string& out, std::string_view name)
{
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '%' || c == ']' || c == '\\')
        {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%%%02X", u);
            out += buf;
        }
        else out += c;
    }
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads escapes up to `end` (a closing quote, or the end of the text when end is 0).
// Returns the position after the closing character, or npos on a malformed text.
size_t ReadRegEscaped(std::string_view s, size_t pos, char end, std::string& out)
{
    out.clear();
    while (pos < s.size())
    {
        const char c = s[pos++];
        if (end && c == end) return pos;
        if (c != '\\')
        {
            out += c;
            continue;
        }
        if (pos >= s.size()) return std::string_view::npos;
        const char e = s[pos++];
        switch (e)
        {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
        {
            if (pos + 2 > s.size()) return std::string_view::npos;
            const int hi = HexDigitValue(s[pos]), lo = HexDigitValue(s[pos + 1]);
            if (hi < 0 || lo < 0) return std::string_view::npos;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return std::string_view::npos;
        }
    }
    return end ? std::string_view::npos : pos;
}

bool DecodeRegKeyName(std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] != '%')
        {
            out += name[i];
            continue;
        }
        if (i + 2 >= name.size()) return false;
        const int hi = HexDigitValue(name[i + 1]), lo = HexDigitValue(name[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    name = std::move(out);
    return true;
}

bool ReadFixedHex(std::string_view digits, size_t bytes, std::string& data)
{
    if (digits.size() != bytes * 2) return false;
    uint64_t v = 0;
    for (const char c : digits)
    {
        const int d = HexDigitValue(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    data.clear();
    for (size_t i = 0; i < bytes; ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
    return true;
}

bool ReadRegData(std::string_view s, std::string& data)
{
    if (s.starts_with("\""))
    {
        const size_t after = ReadRegEscaped(s, 1, '"', data);
        if (after != s.size()) return false;
        data += '\0';
        return true;
    }
    if (s.starts_with("dword:")) return ReadFixedHex(s.substr(6), 4, data);
    if (s.starts_with("qword:")) return ReadFixedHex(s.substr(6), 8, data);
    if (!s.starts_with("hex:")) return false;
    s.remove_prefix(4);
    data.clear();
    while (!s.empty())
    {
        if (s.size() < 2) return false;
        const int hi = HexDigitValue(s[0]), lo = HexDigitValue(s[1]);
        if (hi < 0 || lo < 0) return false;
        data += static_cast<char>(hi * 16 + lo);
        s.remove_prefix(2);
        if (!s.empty())
        {
            if (s.front() != ',') return false;
            s.remove_prefix(1);
        }
    }
    return true;
}

void AppendRegData(std::string& out, const RegValue& v)
{
    const std::string& d = v.data;
    const bool text = (v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_LINK) && !d.empty() && d.back() == '\0' &&
                      d.find('\0') == d.size() - 1;
    char buf[32];
    if (text)
    {
        out += '"';
        AppendRegEscaped(out, std::string_view(d).substr(0, d.size() - 1));
        out += '"';
    }
    else if ((v.type == REG_DWORD && d.size() == 4) || (v.type == REG_QWORD && d.size() == 8))
    {
        uint64_t x = 0;
        for (size_t i = d.size(); i-- > 0;) x = (x << 8) | static_cast<unsigned char>(d[i]);
        if (d.size() == 4) std::snprintf(buf, sizeof buf, "dword:%08X", static_cast<unsigned>(x));
        else std::snprintf(buf, sizeof buf, "qword:%016llX", static_cast<unsigned long long>(x));
        out += buf;
    }
    else
    {
        out += "hex:";
        for (size_t i = 0; i < d.size(); ++i)
        {
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(d[i]));
            out += buf;
        }
    }
}

void SerializeRegKey(std::string& out, const RegKey& key, const std::string& path)
{
    if (!path.empty())
    {
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const RegValue& v : key.values)
    {
        if (v.name.empty()) out += '@';
        else
        {
            out += '"';
            AppendRegEscaped(out, v.name);
            out += '"';
        }
        out += '=' + std::to_string(v.type) + ':';
        AppendRegData(out, v);
        out += '\n';
    }
    for (const auto& [folded, sub] : key.subkeys)
    {
        std::string subPath = path.empty() ? std::string() : path + "\\";
        AppendRegKeyName(subPath, sub->name);
        SerializeRegKey(out, *sub, subPath);
    }
}

bool ParseRegValueLine(std::string_view line, RegKey& key)
{
    std::string name;
    size_t pos;
    if (line.starts_with("@")) pos = 1;
    else if (line.starts_with("\""))
    {
        pos = ReadRegEscaped(line, 1, '"', name);
        if (pos == std::string_view::npos) return false;
    }
    else return false;
    if (pos >= line.size() || line[pos] != '=') return false;
    const size_t colon = line.find(':', pos + 1);
    if (colon == std::string_view::npos) return false;
    DWORD type = 0;
    const std::string_view digits = line.substr(pos + 1, colon - pos - 1);
    if (digits.empty() || digits.size() > 10) return false;
    uint64_t t = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9') return false;
        t = t * 10 + static_cast<uint64_t>(c - '0');
    }
    if (t > 0xFFFFFFFFu) return false;
    type = static_cast<DWORD>(t);
    std::string data;
    if (!ReadRegData(line.substr(colon + 1), data)) return false;
    key.SetValue(name, type, std::move(data));
    return true;
}
} // namespace

RegKey* RegKey::FindSubkey(std::string_view n) const
{
    const auto it = subkeys.find(FoldRegName(n));
    return it == subkeys.end() ? nullptr : it->second.get();
}

RegKey& RegKey::AddSubkey(std::string_view n)
{
    auto& slot = subkeys[FoldRegName(n)];
    if (!slot)
    {
        slot = std::make_unique<RegKey>();
        slot->name = n;
    }
    return *slot;
}

bool RegKey::RemoveSubkey(std::string_view n) { return subkeys.erase(FoldRegName(n)) > 0; }

RegValue* RegKey::FindValue(std::string_view n)
{
    for (RegValue& v : values)
        if (SameRegName(v.name, n)) return &v;
    return nullptr;
}

const RegValue* RegKey::FindValue(std::string_view n) const
{
    for (const RegValue& v : values)
        if (SameRegName(v.name, n)) return &v;
    return nullptr;
}

void RegKey::SetValue(std::string_view n, DWORD type, std::string data)
{
    if (RegValue* v = FindValue(n))
    {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(RegValue{std::string(n), type, std::move(data)});
}

bool RegKey::RemoveValue(std::string_view n)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (SameRegName(it->name, n))
        {
            values.erase(it);
            return true;
        }
    return false;
}

std::vector<std::string> SplitRegistryPath(std::string_view path)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos <= path.size())
    {
        size_t sep = path.find('\\', pos);
        if (sep == std::string_view::npos) sep = path.size();
        if (sep > pos) names.emplace_back(path.substr(pos, sep - pos));
        pos = sep + 1;
    }
    return names;
}

std::string SerializeRegistry(const RegKey& root)
{
    std::string out(kRegistryHeader);
    out += '\n';
    SerializeRegKey(out, root, {});
    return out;
}

void ParseRegistry(std::string_view text, RegKey& root, size_t* badLines)
{
    root.subkeys.clear();
    root.values.clear();
    size_t bad = 0;
    RegKey* current = &root;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first)
        {
            first = false;
            if (line == kRegistryHeader) continue;
        }
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']')
        {
            current = &root;
            std::vector<std::string> names = SplitRegistryPath(line.substr(1, line.size() - 2));
            for (std::string& n : names)
                if (!DecodeRegKeyName(n)) current = nullptr;
            if (!current)
            {
                ++bad;
                continue;
            }
            for (const std::string& n : names) current = &current->AddSubkey(n);
            continue;
        }
        if (!current || !ParseRegValueLine(line, *current)) ++bad;
    }
    if (badLines) *badLines = bad;
}
} // namespace halmora::profile

// Helpers of the project-file tests: a temporary folder, whole-file reads and writes, a RIFF
// builder and a RIFF walker of our own (independent of the multimedia layer under test).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeztest
{
using Bytes = std::vector<uint8_t>;

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/halmora-projectio-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put64(Bytes& b, uint64_t v)
{
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}
inline void PutF64(Bytes& b, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    Put64(b, u);
}
inline void PutText(Bytes& b, const std::string& text, size_t field)
{
    Bytes f(field, 0);
    std::memcpy(f.data(), text.data(), std::min(text.size(), field - 1));
    b.insert(b.end(), f.begin(), f.end());
}

// A chunk: id, size, data, pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& data)
{
    Bytes b;
    Put(b, id);
    Put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}
inline Bytes Form(const std::string& outer, const std::string& type, const Bytes& children)
{
    Bytes data;
    Put(data, type);
    data.insert(data.end(), children.begin(), children.end());
    return Chunk(outer, data);
}
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline uint32_t Le32(const Bytes& b, size_t at)
{
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// One chunk found by the walker: id (a list by "LIST:" and its type), data offset, size.
struct Found
{
    std::string id;
    size_t data;
    uint32_t size;
};

// The children of the chunk whose data lies at [begin, end).
inline std::vector<Found> Children(const Bytes& file, size_t begin, size_t end)
{
    std::vector<Found> out;
    size_t pos = begin;
    while (pos + 8 <= end)
    {
        std::string id(file.begin() + static_cast<ptrdiff_t>(pos), file.begin() + static_cast<ptrdiff_t>(pos) + 4);
        uint32_t size = Le32(file, pos + 4);
        if (pos + 8 + size > end)
            throw std::runtime_error("chunk " + id + " passes its parent");
        if (id == "LIST" || id == "RIFF")
            id += ":" + std::string(file.begin() + static_cast<ptrdiff_t>(pos) + 8, file.begin() + static_cast<ptrdiff_t>(pos) + 12);
        out.push_back({id, pos + 8, size});
        pos += 8 + size + (size & 1);
    }
    if (pos != end)
        throw std::runtime_error("trailing bytes in a chunk");
    return out;
}

// The top-level chunks of a "RIFF"/"QOLF" file.
inline std::vector<Found> TopLevel(const Bytes& file)
{
    auto outer = Children(file, 0, file.size());
    if (outer.size() != 1 || outer[0].id != "RIFF:QOLF")
        throw std::runtime_error("not a QOLF form");
    return Children(file, outer[0].data + 4, outer[0].data + outer[0].size);
}

inline Bytes Slice(const Bytes& file, const Found& f) { return Bytes(file.begin() + static_cast<ptrdiff_t>(f.data), file.begin() + static_cast<ptrdiff_t>(f.data + f.size)); }
} // namespace zeztest

#include "effects/ElfNeeded.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace halmora::effects
{
namespace
{
constexpr size_t kMaxElfEntries = 4096;
constexpr size_t kMaxNameLength = 4096;
constexpr int kMaxDependencyDepth = 8;

class ElfFile
{
public:
    explicit ElfFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st{};
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<uint64_t>(st.st_size);
    }
    ~ElfFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    bool Read(uint64_t offset, void* dest, uint64_t bytes) const
    {
        if (fd_ < 0 || offset > size_ || bytes > size_ - offset)
            return false;
        return pread(fd_, dest, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
    }
    bool ReadString(uint64_t offset, std::string& out) const
    {
        out.clear();
        char c = 0;
        while (out.size() < kMaxNameLength && Read(offset + out.size(), &c, 1))
        {
            if (c == '\0')
                return true;
            out.push_back(c);
        }
        return false;
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

void SplitPaths(const std::string& text, std::vector<std::string>& out)
{
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = text.find(':', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            out.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool IsFile(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where the dynamic loader would look: the object's run paths ($ORIGIN is its folder), the
// library path of the environment and the system's library folders.
std::string LocateLibrary(const std::string& name, const std::string& origin, const ElfDependencies& deps)
{
    if (name.find('/') != std::string::npos)
        return IsFile(name) ? name : std::string();
    std::vector<std::string> folders;
    for (std::string p : deps.runPaths)
    {
        const size_t at = p.find("$ORIGIN");
        if (at != std::string::npos)
            p.replace(at, 7, origin);
        folders.push_back(p);
    }
    if (const char* env = std::getenv("LD_LIBRARY_PATH"))
        SplitPaths(env, folders);
    for (const char* system : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64",
                               "/lib", "/usr/lib", "/usr/local/lib"})
        folders.emplace_back(system);
    for (const std::string& folder : folders)
        if (IsFile(folder + "/" + name))
            return folder + "/" + name;
    return std::string();
}

void CollectMissing(const std::string& path, int depth, std::set<std::string>& seen, std::string& missing)
{
    ElfDependencies deps;
    if (depth > kMaxDependencyDepth || !ReadElfDependencies(path, deps))
        return;
    const std::string origin = FolderOf(path);
    for (const std::string& name : deps.needed)
    {
        if (!seen.insert(name).second)
            continue;
        const std::string found = LocateLibrary(name, origin, deps);
        if (found.empty())
        {
            if (!missing.empty())
                missing += ",";
            missing += name;
        }
        else
        {
            CollectMissing(found, depth + 1, seen, missing);
        }
    }
}
} // namespace

bool ReadElfDependencies(const std::string& path, ElfDependencies& out)
{
    out = ElfDependencies{};
    ElfFile file(path);
    Elf64_Ehdr eh{};
    if (!file.Read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum > kMaxElfEntries)
        return false;
    std::vector<Elf64_Phdr> phdrs(eh.e_phnum);
    if (eh.e_phnum == 0 || !file.Read(eh.e_phoff, phdrs.data(), sizeof(Elf64_Phdr) * phdrs.size()))
        return false;
    const Elf64_Phdr* dynamic = nullptr;
    for (const Elf64_Phdr& ph : phdrs)
        if (ph.p_type == PT_DYNAMIC)
            dynamic = &ph;
    if (dynamic == nullptr)
        return true; // a static object needs nothing
    const uint64_t count = dynamic->p_filesz / sizeof(Elf64_Dyn);
    if (count > kMaxElfEntries)
        return false;
    std::vector<Elf64_Dyn> dyn(count);
    if (count == 0 || !file.Read(dynamic->p_offset, dyn.data(), count * sizeof(Elf64_Dyn)))
        return false;
    uint64_t strtabAddress = 0;
    std::vector<uint64_t> neededOffsets;
    uint64_t runPath = UINT64_MAX;
    uint64_t rPath = UINT64_MAX;
    for (const Elf64_Dyn& d : dyn)
    {
        if (d.d_tag == DT_NULL)
            break;
        if (d.d_tag == DT_STRTAB)
            strtabAddress = d.d_un.d_ptr;
        else if (d.d_tag == DT_NEEDED)
            neededOffsets.push_back(d.d_un.d_val);
        else if (d.d_tag == DT_RUNPATH)
            runPath = d.d_un.d_val;
        else if (d.d_tag == DT_RPATH)
            rPath = d.d_un.d_val;
    }
    // The string table is named by its address; find the loaded segment that holds it.
    uint64_t strtabOffset = UINT64_MAX;
    for (const Elf64_Phdr& ph : phdrs)
        if (ph.p_type == PT_LOAD && strtabAddress >= ph.p_vaddr && strtabAddress - ph.p_vaddr < ph.p_filesz)
            strtabOffset = ph.p_offset + (strtabAddress - ph.p_vaddr);
    if (strtabOffset == UINT64_MAX)
        return neededOffsets.empty();
    std::string text;
    for (uint64_t offset : neededOffsets)
    {
        if (offset > UINT64_MAX - strtabOffset || !file.ReadString(strtabOffset + offset, text))
            return false;
        out.needed.push_back(text);
    }
    const uint64_t paths = runPath != UINT64_MAX ? runPath : rPath;
    if (paths != UINT64_MAX && paths <= UINT64_MAX - strtabOffset && file.ReadString(strtabOffset + paths, text))
        SplitPaths(text, out.runPaths);
    return true;
}

std::string FindMissingDependencies(const std::string& modulePath)
{
    std::string missing;
    std::set<std::string> seen;
    ElfDependencies probe;
    if (!ReadElfDependencies(modulePath, probe))
    {
        const size_t slash = modulePath.rfind('/');
        return slash == std::string::npos ? modulePath : modulePath.substr(slash + 1);
    }
    CollectMissing(modulePath, 0, seen, missing);
    return missing;
}
} // namespace halmora::effects

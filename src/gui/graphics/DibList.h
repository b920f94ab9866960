// The cache of skin pictures: controls and the template cache acquire pictures by file name and
// release them, so a picture that many controls use is loaded once. An entry whose keep flag is
// set stays cached after its last release. User-interface thread.
#pragma once

#include "gui/core/CoreServices.h"
#include "gui/core/Dib.h"

#include <cstdint>
#include <memory>
#include <vector>

class CYQ_DIBList
{
public:
    static constexpr size_t kNameSize = 264; // names of at most 263 characters

    CYQ_DIBList() = default;
    virtual ~CYQ_DIBList();
    CYQ_DIBList(const CYQ_DIBList&) = delete;
    CYQ_DIBList& operator=(const CYQ_DIBList&) = delete;

    // The cached picture with one more use, or the file loaded by its extension; none when the
    // name is missing or too long, or the file cannot be loaded (nothing is cached then).
    CYQ_DIB* Acquire(const char* fileName, int32_t keep);
    // Gives one use back and sets the caller's pointer to none; the entry goes when its count
    // drops below 1 and keep is 0. False (pointer untouched) for none or a picture not cached.
    bool Release(CYQ_DIB** picture);
    // Exact, case-sensitive; the index is the entry count when not found.
    bool FindByName(const char* fileName, size_t* index) const;
    bool FindByDib(const CYQ_DIB* picture, size_t* index) const;
    void RemoveAt(size_t index);
    // Removes every entry, the last first.
    void Clear();

    size_t GetCount() const { return m_entries.size(); }
    int32_t GetUseCount(size_t index) const;
    // Bytes charged for the cached pictures: |height| * bits * width / 8 + 40 each.
    int32_t GetMemoryInUse() const { return m_memoryInUse; }
    static int32_t MemoryOf(const CYQ_DIB& picture);

private:
    struct Entry
    {
        char fileName[kNameSize] = {};
        std::unique_ptr<CYQ_DIB> picture;
        int32_t keep = 0;
        int32_t useCount = 0;
    };

    std::vector<std::unique_ptr<Entry>> m_entries;
    int32_t m_memoryInUse = 0;
};

namespace halmora::gui
{
// The graphics library's slots of the control library's core: the utility object makes and
// destroys the one bitmap list through them. Start-up installs them before InitGUILibrary.
GraphicsServices ProvidedGraphicsServices();
} // namespace halmora::gui

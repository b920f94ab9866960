#include "gui/graphics/DibList.h"

#include "gui/core/CoreServices.h"

#include <cstring>

CYQ_DIBList::~CYQ_DIBList()
{
    Clear();
}

int32_t CYQ_DIBList::MemoryOf(const CYQ_DIB& picture)
{
    const BITMAPINFOHEADER* h = picture.GetHeader();
    if (!h)
        return 0;
    return std::abs(h->biHeight) * h->biBitCount * h->biWidth / 8 + 40;
}

CYQ_DIB* CYQ_DIBList::Acquire(const char* fileName, int32_t keep)
{
    // A name that does not fit the entry would be cut and could match another file.
    if (!fileName || !*fileName || std::strlen(fileName) >= kNameSize)
        return nullptr;
    size_t index = 0;
    if (FindByName(fileName, &index))
    {
        ++m_entries[index]->useCount;
        return m_entries[index]->picture.get();
    }
    auto picture = std::make_unique<CYQ_DIB>();
    if (!picture->LoadFile(fileName, 6))
        return nullptr;
    auto entry = std::make_unique<Entry>();
    std::strncpy(entry->fileName, fileName, kNameSize - 1);
    entry->keep = keep;
    entry->useCount = 1;
    m_memoryInUse += MemoryOf(*picture);
    entry->picture = std::move(picture);
    m_entries.push_back(std::move(entry));
    return m_entries.back()->picture.get();
}

bool CYQ_DIBList::Release(CYQ_DIB** picture)
{
    size_t index = 0;
    if (!picture || !*picture || !FindByDib(*picture, &index))
        return false;
    Entry& e = *m_entries[index];
    if (--e.useCount < 1 && e.keep == 0)
        RemoveAt(index);
    *picture = nullptr;
    return true;
}

bool CYQ_DIBList::FindByName(const char* fileName, size_t* index) const
{
    size_t i = 0;
    for (; fileName && i < m_entries.size(); ++i)
        if (std::strcmp(m_entries[i]->fileName, fileName) == 0)
            break;
    if (index)
        *index = fileName ? i : m_entries.size();
    return fileName && i < m_entries.size();
}

bool CYQ_DIBList::FindByDib(const CYQ_DIB* picture, size_t* index) const
{
    size_t i = 0;
    for (; picture && i < m_entries.size(); ++i)
        if (m_entries[i]->picture.get() == picture)
            break;
    if (index)
        *index = picture ? i : m_entries.size();
    return picture && i < m_entries.size();
}

void CYQ_DIBList::RemoveAt(size_t index)
{
    if (index >= m_entries.size())
        return;
    if (m_entries[index]->picture)
        m_memoryInUse -= MemoryOf(*m_entries[index]->picture);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CYQ_DIBList::Clear()
{
    while (!m_entries.empty())
        RemoveAt(m_entries.size() - 1);
}

int32_t CYQ_DIBList::GetUseCount(size_t index) const
{
    return index < m_entries.size() ? m_entries[index]->useCount : 0;
}

namespace halmora::gui
{
namespace
{
CYQ_DIBList* DibListCreate()
{
    return new CYQ_DIBList();
}

void DibListDestroy(CYQ_DIBList* list)
{
    delete list;
}
} // namespace

GraphicsServices ProvidedGraphicsServices()
{
    GraphicsServices services{};
    services.createBitmapList = DibListCreate;
    services.destroyBitmapList = DibListDestroy;
    return services;
}
} // namespace halmora::gui

// One control template file of a skin, loaded once and shared by every dialog that uses its
// templates (through the registry of GuiUtils.h).
#pragma once

#include <string>
#include <vector>

class CYQControlTemplateCacheEntry
{
public:
    CYQControlTemplateCacheEntry() = default;
    virtual ~CYQControlTemplateCacheEntry() = default;
    CYQControlTemplateCacheEntry(const CYQControlTemplateCacheEntry&) = delete;
    CYQControlTemplateCacheEntry& operator=(const CYQControlTemplateCacheEntry&) = delete;

    // Reads the template file `fileName` of `folder` (found through the search folders when it
    // is not there); false when it cannot be loaded.
    virtual bool Load(const char* folder, const char* fileName);

    // Folders searched for the template file and the files it names.
    std::vector<std::string> m_searchFolders;
};

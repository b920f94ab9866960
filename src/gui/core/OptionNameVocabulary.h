// The names of the control library's own options and flags with their values, by group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halmora::gui
{
// The vocabulary as written (see OptionNameVocabulary.cpp for its notation).
extern const char* const kOptionNameVocabulary;

struct OptionName
{
    std::string name;
    int32_t value = 0;
};

struct OptionNameGroup
{
    std::string title;
    std::vector<OptionName> names;
};

// Reads a vocabulary text into its groups; false (with `out` holding the groups read so far)
// at the first line that breaks the notation.
bool ParseOptionNameVocabulary(const char* text, std::vector<OptionNameGroup>& out);
} // namespace halmora::gui

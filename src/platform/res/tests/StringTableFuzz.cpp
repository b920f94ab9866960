// Any bytes as a string table file: lines that cannot be read are reported, never guessed, and
// every id the table then holds is one that some line of the text names.
#include "platform/res/StringTable.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    halmora::res::StringTable table;
    table.LoadText(text, "fuzz.tsv");
    size_t found = 0;
    for (UINT id = 0; id <= 1024; ++id)
        if (const std::string* s = table.Find(id))
        {
            ++found;
            if (text.find(std::to_string(id)) == std::string_view::npos || s->size() > size)
                std::abort();
        }
    (void)table.errors().size();
    if (found > table.size())
        std::abort();
    return 0;
}

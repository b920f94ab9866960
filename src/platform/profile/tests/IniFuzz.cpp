// Any bytes read as an ini file: no crash, a UTF-8 file is written back unchanged, and a
// value just set reads back.
#include "platform/profile/IniDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto doc = halmora::profile::IniDocument::Parse(bytes);
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (!utf16 && doc.Serialize() != bytes) std::abort();

    for (const auto name : doc.SectionNames()) (void)doc.KeyNames(name);
    (void)doc.SectionEntries("Fz");
    doc.SetValue("Fz", "Key", "v");
    std::string_view value;
    if (!doc.FindValue("fz", "KEY", value) || value != "v") std::abort();
    auto again = halmora::profile::IniDocument::Parse(doc.Serialize());
    if (!again.FindValue("FZ", "key", value) || value != "v") std::abort();
    doc.DeleteSection("Fz");
    doc.ReplaceSection("Other", {"a = 1", "b"});
    (void)doc.Serialize();
    return 0;
}

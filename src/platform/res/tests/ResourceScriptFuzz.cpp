// Any bytes as resource scripts: the text read as one script, and split in two (the first
// byte says where) read as two scripts that share their #define'd ids. Every outcome is a set
// of templates and reported errors: no crash, no hang, and nothing found that the text does not
// hold (every template's text is no longer than the text it came from).
#include "platform/res/ResourceScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    halmora::res::ResourceScripts one;
    one.LoadText(text, "fuzz.dlg");
    for (const halmora::res::DialogTemplate& d : one.Dialogs())
        if (d.caption.size() > size)
            std::abort();
    (void)one.errors().size();

    const size_t cut = size ? data[0] % (size + 1) : 0;
    halmora::res::ResourceScripts two;
    two.LoadTexts({{text.substr(0, cut), "a.dlg"}, {text.substr(cut), "b.menu"}});
    for (const halmora::res::DialogTemplate& d : two.Dialogs())
    {
        two.FindDialog(d.name);
        if (d.caption.size() > size)
            std::abort();
    }
    two.Symbol("IDOK");
    return 0;
}

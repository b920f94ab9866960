// Any bytes as an Ogg file for the Vorbis comment editor: opening (the stream search and the
// three headers), a changed comment list and the rewrite of the whole stream. Every outcome is a
// rewritten stream or an error text: no crash, no hang, no huge allocation.
#include "formats/VorbisCommentEditor.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in)
        return 0;
    VorbisCommentEditor editor;
    if (editor.Open(in) == 0)
    {
        editor.Comments().push_back("_STR_ICOP=fuzz");
        if (!editor.Comments().empty())
            editor.Comments().front() = "TITLE=changed";
        if (FILE* out = std::fopen("/dev/null", "wb"))
        {
            editor.Write(out);
            std::fclose(out);
        }
    }
    std::fclose(in);
    return 0;
}

// Any bytes as the start of an MP3 file for the ID3v2 tag: reading (header, extended header,
// frames of any identifier and size), every getter with the text encodings, the picture, and a
// rewrite after a change. Every outcome is data or a refusal: no crash, no hang, no huge
// allocation.
#include "formats/Id3v2Tags.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("id3v2-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/in.mp3";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    ID3V2Tags tags(path.c_str());
    int32_t genre = 0;
    const std::string texts = tags.GetTitle() + tags.GetArtist() + tags.GetAlbum() + tags.GetComposer()
                              + tags.GetPublisher() + tags.GetTextWriter() + tags.GetTrack() + tags.GetLength()
                              + tags.GetGenre(&genre) + tags.GetComment() + tags.GetYear();
    std::string picture = folder + "/folder.jpg";
    tags.SavePicture(picture);
    tags.SetTitle(texts.size() % 2 ? "Grüße" : "title");
    tags.SetYear("2024");
    tags.Write();
    ID3V2Tags again(path.c_str());
    again.GetTitle();
    return 0;
}

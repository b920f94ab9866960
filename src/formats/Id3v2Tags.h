// ID3v2 tags at the start of MP3 files: reading a tag (versions 2.3 and 2.4; a 2.2 tag is
// recognised and replaced by a 2.3 tag when written), its text fields, comment, year, genre and
// cover picture, and writing a changed tag back. Frames this code does not know are kept as
// they stand and written back unchanged. Texts are the program's narrow texts (UTF-8): tags in
// ISO-8859-1, UTF-16 and UTF-8 are read; texts are written as ISO-8859-1 when they are plain
// ASCII, else as UTF-16 with a byte-order mark. A tag that grows is written with the audio into a
// new file that then replaces the old one; the audio bytes are never moved in place.
// One thread at a time per object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ID3V2Tag;

class ID3V2Frame
{
public:
    ID3V2Frame(const char id[4], const ID3V2Tag* tag);
    virtual ~ID3V2Frame() = default;

    char id[4];
    uint16_t flags = 0;
    const ID3V2Tag* tag; // the owning tag (its version), not owned
    std::vector<uint8_t> content;

    // The four identifier bytes as a little-endian number; 0 when the identifier is not valid.
    int32_t Key() const;
};
// New frames of these kinds get their content from the operations of ID3V2Tags.
class TextFrame : public ID3V2Frame
{
    using ID3V2Frame::ID3V2Frame;
};
class CommentFrame : public ID3V2Frame
{
    using ID3V2Frame::ID3V2Frame;
};
class TimeStampFrame : public TextFrame
{
    using TextFrame::TextFrame;
};

class ID3V2Tag
{
public:
    uint8_t version = 3;
    uint8_t revision = 0;
    uint8_t flags = 0;
    uint32_t size = 0; // bytes after the 10-byte header
    // Ordered by key; frames of equal keys in the order they were added.
    std::multimap<int32_t, std::unique_ptr<ID3V2Frame>> frames;

    ID3V2Frame* FindFrame(const char* id) const;
    // False (nothing added) for a frame without content or with an identifier not valid.
    bool AddFrame(std::unique_ptr<ID3V2Frame> frame);
    // Bytes of all frames with their headers.
    uint32_t GetFramesSize() const;
};

// True for the identifiers of ID3v2.4 and those ID3v2.3 had besides, and for identifiers
// beginning with X, Y or Z; never with a zero byte.
bool IsValidFrameId(const char id[4]);
// The genre list's name (0 to 125), else empty; the index of an exactly equal name, else -1.
std::string GetGenreName(int32_t index);
int32_t FindGenreIndex(const std::string& name);

class ID3V2Tags
{
public:
    explicit ID3V2Tags(const char* path);

    bool HasTag() const { return hasTag_; }
    const ID3V2Tag& Tag() const { return *tag_; }

    std::string GetTitle() const { return Text("TIT2"); }
    std::string GetArtist() const { return Text("TPE1"); }
    std::string GetAlbum() const { return Text("TALB"); }
    std::string GetComposer() const { return Text("TCOM"); }
    std::string GetPublisher() const { return Text("TPUB"); }
    std::string GetTextWriter() const { return Text("TEXT"); }
    std::string GetTrack() const { return Text("TRCK"); }
    std::string GetLength() const { return Text("TLEN"); }
    std::string GetGenre(int32_t* index = nullptr) const;
    std::string GetComment() const;
    std::string GetYear() const;
    // The first picture into a file: "image/png" changes the path's extension to ".png" (the
    // path written goes back in `path`). False without a picture of a known type.
    bool SavePicture(std::string& path) const;

    void SetTitle(const std::string& text) { SetText("TIT2", text); }
    void SetArtist(const std::string& text) { SetText("TPE1", text); }
    void SetAlbum(const std::string& text) { SetText("TALB", text); }
    void SetComposer(const std::string& text) { SetText("TCOM", text); }
    void SetPublisher(const std::string& text) { SetText("TPUB", text); }
    void SetTextWriter(const std::string& text) { SetText("TEXT", text); }
    void SetGenre(const std::string& text) { SetText("TCON", text); }
    void SetIsrc(const std::string& text) { SetText("TSRC", text); }
    void SetTrack(const std::string& text) { SetText("TRCK", text); }
    void SetLength(uint32_t milliseconds);
    void SetUpc(const std::string& value);
    void SetComment(const std::string& text);
    bool SetYear(const std::string& text);
    bool SetPicture(const std::string& path);

    // Result codes of Write.
    static constexpr int32_t kWritten = 0;
    static constexpr int32_t kFailed = 1;
    static constexpr int32_t kNoFrames = 3;
    int32_t Write();

private:
    std::string Text(const char* id) const;
    void SetText(const char* id, const std::string& text);
    void Read();

    std::string path_;
    std::unique_ptr<ID3V2Tag> tag_;
    bool hasTag_ = false;
};

// The length frame ("TLEN") of the file's ID3v2 tag in milliseconds; 0 without tag, frame or a
// positive number in it.
int64_t ReadId3v2Length(const char* path);

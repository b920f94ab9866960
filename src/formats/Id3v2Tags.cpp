#include "formats/Id3v2Tags.h"

#include "model/store/SafeSave.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <cstdio>
#include <sys/types.h>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace id3v2_detail
{
constexpr const char* kFrameIds[] = {
    "AENC", "APIC", "ASPI", "COMM", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK", "MCDI", "MLLT",
    "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVA2", "RVRB", "SEEK", "SIGN", "SYLT", "SYTC", "TALB",
    "TBPM", "TCOM", "TCON", "TCOP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG", "TENC", "TEXT", "TFLT",
    "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED", "TMOO", "TOAL", "TOFN", "TOLY",
    "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO", "TPUB", "TRCK", "TRSN", "TRSO", "TSOA",
    "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TXXX", "UFID", "USER", "USLT", "WCOM", "WCOP", "WOAF", "WOAR",
    "WOAS", "WORS", "WPAY", "WPUB", "WXXX", "EQUA", "IPLS", "RVAD", "TDAT", "TIME", "TORY", "TRDA", "TSIZ",
    "TYER"};
constexpr const char* kGenres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave",
    "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
    "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House", "Dance Hall"};
constexpr uint32_t kGrowPadding = 512;

uint32_t Synchsafe(const uint8_t* p) { return uint32_t{p[0] & 0x7Fu} << 21 | uint32_t{p[1] & 0x7Fu} << 14 | uint32_t{p[2] & 0x7Fu} << 7 | (p[3] & 0x7Fu); }
uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void PutSynchsafe(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (21 - 7 * i)) & 0x7F);
}
void PutBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A frame identifier that looks like one (four capitals or digits): kept even when unknown.
bool LooksLikeFrameId(const uint8_t* id)
{
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9')))
            return false;
    return true;
}

// A text in the tag's encoding from `p` (at most `n` bytes) up to its terminator; `used` gets
// the bytes taken with the terminator.
std::string DecodeText(uint8_t encoding, const uint8_t* p, size_t n, size_t* used = nullptr)
{
    std::string out;
    size_t i = 0;
    if (encoding == 1 || encoding == 2)
    {
        bool little = false;
        if (encoding == 1 && n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        {
            little = p[0] == 0xFF;
            i = 2;
        }
        std::u16string units;
        for (; i + 1 < n; i += 2)
        {
            const auto unit = static_cast<char16_t>(little ? (p[i] | p[i + 1] << 8) : (p[i] << 8 | p[i + 1]));
            if (unit == 0)
            {
                i += 2;
                break;
            }
            units.push_back(unit);
        }
        i = std::min(i, n);
        out = halmora::Utf16ToUtf8(units);
    }
    else
    {
        for (; i < n && p[i]; ++i)
            if (encoding == 3)
                out.push_back(static_cast<char>(p[i]));
            else
                halmora::AppendUtf8(out, p[i]); // ISO-8859-1
        if (i < n)
            ++i;
    }
    if (used)
        *used = i;
    return out;
}

// The encoding byte and the bytes of a text: ISO-8859-1 for plain ASCII, else UTF-16 with BOM.
std::vector<uint8_t> EncodeText(const std::string& text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (ascii)
    {
        std::vector<uint8_t> out{0};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    }
    std::vector<uint8_t> out{1, 0xFF, 0xFE};
    for (char16_t unit : halmora::Utf8ToUtf16(text))
    {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}

std::unique_ptr<ID3V2Frame> MakeFrame(const char id[4], const ID3V2Tag* tag)
{
    if (std::memcmp(id, "COMM", 4) == 0)
        return std::make_unique<CommentFrame>(id, tag);
    if (std::memcmp(id, "TDRC", 4) == 0 || std::memcmp(id, "TYER", 4) == 0)
        return std::make_unique<TimeStampFrame>(id, tag);
    if (id[0] == 'T' && std::memcmp(id, "TXXX", 4) != 0)
        return std::make_unique<TextFrame>(id, tag);
    return std::make_unique<ID3V2Frame>(id, tag);
}

bool WriteAll(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }
} // namespace id3v2_detail

namespace i3d = id3v2_detail;

ID3V2Frame::ID3V2Frame(const char frameId[4], const ID3V2Tag* owner) : tag(owner) { std::memcpy(id, frameId, 4); }

int32_t ID3V2Frame::Key() const
{
    if (!IsValidFrameId(id) && !i3d::LooksLikeFrameId(reinterpret_cast<const uint8_t*>(id)))
        return 0;
    uint32_t key = 0;
    for (int i = 3; i >= 0; --i)
        key = key << 8 | static_cast<uint8_t>(id[i]);
    return static_cast<int32_t>(key);
}

bool IsValidFrameId(const char id[4])
{
    if (!id[0] || !id[1] || !id[2] || !id[3])
        return false;
    if (id[0] == 'X' || id[0] == 'Y' || id[0] == 'Z')
        return true;
    for (const char* known : i3d::kFrameIds)
        if (std::memcmp(known, id, 4) == 0)
            return true;
    return false;
}

std::string GetGenreName(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(std::size(i3d::kGenres)) ? i3d::kGenres[index] : "";
}

int32_t FindGenreIndex(const std::string& name)
{
    for (size_t i = 0; i < std::size(i3d::kGenres); ++i)
        if (name == i3d::kGenres[i])
            return static_cast<int32_t>(i);
    return -1;
}

ID3V2Frame* ID3V2Tag::FindFrame(const char* id) const
{
    const ID3V2Frame probe(id, this);
    const auto it = frames.find(probe.Key());
    return it == frames.end() ? nullptr : it->second.get();
}

bool ID3V2Tag::AddFrame(std::unique_ptr<ID3V2Frame> frame)
{
    if (!frame || frame->content.empty() || frame->Key() == 0)
        return false;
    const int32_t key = frame->Key();
    frames.emplace(key, std::move(frame)); // after the frames of an equal key
    return true;
}

uint32_t ID3V2Tag::GetFramesSize() const
{
    uint32_t total = 0;
    for (const auto& [key, frame] : frames)
        total += static_cast<uint32_t>(frame->content.size()) + 10;
    return total;
}

// ---- reading --------------------------------------------------------------------------------

ID3V2Tags::ID3V2Tags(const char* path) : path_(path ? path : ""), tag_(std::make_unique<ID3V2Tag>()) { Read(); }

void ID3V2Tags::Read()
{
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f)
        return;
    uint8_t header[10];
    if (std::fread(header, 1, 10, f) != 10 || std::memcmp(header, "ID3", 3) != 0)
    {
        std::fclose(f);
        return;
    }
    hasTag_ = true;
    tag_->version = header[3];
    tag_->revision = header[4];
    tag_->flags = header[5];
    tag_->size = i3d::Synchsafe(header + 6);
    struct stat st{};
    const int64_t fileSize = fstat(fileno(f), &st) == 0 ? st.st_size : 0;
    const uint8_t version = tag_->version;
    if ((version != 3 && version != 4) || fileSize < int64_t{tag_->size})
    {
        std::fclose(f); // a 2.2 tag is recognised and contributes no frames
        return;
    }
    std::vector<uint8_t> body(tag_->size);
    body.resize(std::fread(body.data(), 1, body.size(), f));
    std::fclose(f);
    size_t at = 0;
    if (tag_->flags & 0x40)
    {
        if (body.size() < 4)
            return;
        const uint32_t extended = version == 3 ? i3d::Be32(body.data()) + 4 : i3d::Synchsafe(body.data());
        at = extended;
    }
    while (at + 11 <= body.size())
    {
        const uint8_t* h = body.data() + at;
        if (h[0] == 0)
            break; // padding
        // Frames of identifiers this code does not know are kept as they stand; only bytes that
        // are no identifier at all end the tag.
        if (!IsValidFrameId(reinterpret_cast<const char*>(h)) && !i3d::LooksLikeFrameId(h))
            break;
        const uint32_t size = version == 4 ? i3d::Synchsafe(h + 4) : i3d::Be32(h + 4);
        if (size > body.size() - at - 10)
            break;
        auto frame = i3d::MakeFrame(reinterpret_cast<const char*>(h), tag_.get());
        frame->flags = static_cast<uint16_t>(h[8] << 8 | h[9]);
        frame->content.assign(h + 10, h + 10 + size);
        at += size + 10;
        if (size > 0)
            tag_->AddFrame(std::move(frame));
    }
}

std::string ID3V2Tags::Text(const char* id) const
{
    const ID3V2Frame* frame = tag_->FindFrame(id);
    if (!frame || frame->content.empty())
        return {};
    return i3d::DecodeText(frame->content[0], frame->content.data() + 1, frame->content.size() - 1);
}

std::string ID3V2Tags::GetGenre(int32_t* index) const
{
    std::string genre = Text("TCON");
    if (index)
        *index = FindGenreIndex(genre);
    return genre;
}

std::string ID3V2Tags::GetComment() const
{
    const ID3V2Frame* frame = tag_->FindFrame("COMM");
    if (!frame || frame->content.size() < 5)
        return {};
    const uint8_t encoding = frame->content[0];
    size_t used = 0;
    const uint8_t* p = frame->content.data() + 4;
    const size_t n = frame->content.size() - 4;
    i3d::DecodeText(encoding, p, n, &used); // the description
    return i3d::DecodeText(encoding, p + used, n - used);
}

std::string ID3V2Tags::GetYear() const
{
    std::string year = Text("TYER");
    if (!tag_->FindFrame("TYER"))
        year = Text("TDRC");
    return year.size() >= 4 ? year.substr(0, 4) : std::string();
}

bool ID3V2Tags::SavePicture(std::string& path) const
{
    const ID3V2Frame* frame = tag_->FindFrame("APIC");
    if (!frame || frame->content.size() < 4)
        return false;
    const auto& c = frame->content;
    const auto mimeEnd = std::find(c.begin() + 1, c.end(), 0);
    if (mimeEnd == c.end() || mimeEnd + 2 > c.end())
        return false;
    const std::string mime(c.begin() + 1, mimeEnd);
    const bool png = strcasecmp(mime.c_str(), "image/png") == 0;
    if (!png && strcasecmp(mime.c_str(), "image/jpeg") != 0 && strcasecmp(mime.c_str(), "image/jpg") != 0)
        return false;
    // After the type: the picture type byte, the description in the frame's encoding, the data.
    const size_t afterMime = static_cast<size_t>(mimeEnd - c.begin()) + 2;
    size_t used = 0;
    i3d::DecodeText(c[0], c.data() + afterMime, c.size() - afterMime, &used);
    const size_t data = afterMime + used;
    if (data >= c.size())
        return false;
    if (png)
    {
        const size_t dot = path.rfind('.');
        const size_t slash = path.rfind('/');
        path = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) + ".png";
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = i3d::WriteAll(f, c.data() + data, c.size() - data);
    return std::fclose(f) == 0 && ok;
}

// ---- changing -------------------------------------------------------------------------------

void ID3V2Tags::SetText(const char* id, const std::string& text)
{
    if (text.empty())
        return;
    const std::vector<uint8_t> content = i3d::EncodeText(text);
    if (ID3V2Frame* frame = tag_->FindFrame(id))
    {
        frame->content = content;
        return;
    }
    auto frame = std::make_unique<TextFrame>(id, tag_.get());
    frame->content = content;
    tag_->AddFrame(std::move(frame));
}

void ID3V2Tags::SetLength(uint32_t milliseconds) { SetText("TLEN", std::to_string(milliseconds)); }

void ID3V2Tags::SetUpc(const std::string& value)
{
    std::vector<uint8_t> content{0, 'U', 'P', 'C', 0};
    content.insert(content.end(), value.begin(), value.end());
    if (ID3V2Frame* frame = tag_->FindFrame("TXXX"))
    {
        frame->content = content;
        return;
    }
    auto frame = std::make_unique<TextFrame>("TXXX", tag_.get());
    frame->content = content;
    tag_->AddFrame(std::move(frame));
}

void ID3V2Tags::SetComment(const std::string& text)
{
    std::vector<uint8_t> encoded = i3d::EncodeText(text);
    std::vector<uint8_t> content{encoded[0], 0, 0, 0};
    // An empty description in the text's encoding, then the text.
    if (encoded[0] == 1)
        content.insert(content.end(), {0xFF, 0xFE, 0, 0});
    else
        content.push_back(0);
    content.insert(content.end(), encoded.begin() + 1, encoded.end());
    if (ID3V2Frame* frame = tag_->FindFrame("COMM"))
    {
        frame->content = content;
        return;
    }
    auto frame = std::make_unique<CommentFrame>("COMM", tag_.get());
    frame->content = content;
    tag_->AddFrame(std::move(frame));
}

bool ID3V2Tags::SetYear(const std::string& text)
{
    if (text.size() != 4)
        return false;
    const std::vector<uint8_t> content = i3d::EncodeText(text);
    ID3V2Frame* year = tag_->FindFrame("TYER");
    ID3V2Frame* date = tag_->FindFrame("TDRC");
    if (year)
        year->content = content;
    if (date)
        date->content = content;
    if (!year && !date)
    {
        // Every tag but a 2.4 one is written as 2.3 ("TYER"): an older tag does not lose the year.
        auto frame = std::make_unique<TimeStampFrame>(tag_->version == 4 ? "TDRC" : "TYER", tag_.get());
        frame->content = content;
        tag_->AddFrame(std::move(frame));
    }
    return true;
}

bool ID3V2Tags::SetPicture(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool readOk = !std::ferror(f);
    std::fclose(f);
    if (!readOk || bytes.empty())
        return false;
    const size_t dot = path.rfind('.');
    const bool png = dot != std::string::npos && strcasecmp(path.c_str() + dot, ".png") == 0;
    const char* mime = png ? "image/png" : "image/jpeg";
    std::vector<uint8_t> content{0};
    content.insert(content.end(), mime, mime + std::strlen(mime) + 1);
    content.push_back(3); // front cover
    content.push_back(0); // empty description
    content.insert(content.end(), bytes.begin(), bytes.end());
    if (ID3V2Frame* frame = tag_->FindFrame("APIC"))
    {
        frame->content = std::move(content);
        return true;
    }
    auto frame = std::make_unique<TextFrame>("APIC", tag_.get());
    frame->content = std::move(content);
    return tag_->AddFrame(std::move(frame));
}

// ---- writing --------------------------------------------------------------------------------

int32_t ID3V2Tags::Write()
{
    if (tag_->frames.empty())
        return kNoFrames;
    ID3V2Tag& t = *tag_;
    const uint32_t oldLength = hasTag_ ? t.size + 10 : 0;
    // A tag that claims more than the file holds is not kept: its "room" would become padding of
    // that claimed size (up to 256 MB) written around audio the file does not have.
    struct stat file{};
    if (hasTag_ && (stat(path_.c_str(), &file) != 0 || int64_t{oldLength} > int64_t{file.st_size}))
        return kFailed;
    if (t.version != 3 && t.version != 4)
    {
        t.version = 3;
        t.revision = 0;
        t.flags = 0;
    }
    const int64_t needed = 10 + int64_t{t.GetFramesSize()};
    const int64_t spare = int64_t{hasTag_ ? t.size + 10 : 10} - needed;
    const bool fits = hasTag_ && spare > 0;
    const int64_t padding = fits ? spare : int64_t{i3d::kGrowPadding} - spare;
    const uint32_t size = fits ? t.size : static_cast<uint32_t>(t.GetFramesSize() + padding);
    if (int64_t{size} > 0x0FFFFFFF)
        return kFailed; // beyond what a synchsafe size holds
    // The flags byte goes back as read, without the extended header, footer or unsynchronised
    // data this writer never writes.
    std::vector<uint8_t> bytes{'I', 'D', '3', t.version, t.revision, static_cast<uint8_t>(t.flags & ~0xD0u), 0, 0, 0, 0};
    i3d::PutSynchsafe(bytes.data() + 6, size);
    for (const auto& [key, frame] : t.frames)
    {
        uint8_t h[10];
        std::memcpy(h, frame->id, 4);
        const auto n = static_cast<uint32_t>(frame->content.size());
        if (t.version == 4)
            i3d::PutSynchsafe(h + 4, n);
        else
            i3d::PutBe32(h + 4, n);
        h[8] = static_cast<uint8_t>(frame->flags >> 8);
        h[9] = static_cast<uint8_t>(frame->flags);
        bytes.insert(bytes.end(), h, h + 10);
        bytes.insert(bytes.end(), frame->content.begin(), frame->content.end());
    }
    bytes.resize(bytes.size() + static_cast<size_t>(padding), 0);

    // The new tag and the audio go into a new file that replaces the old one (also when the tag
    // fits the old one's room: a tag rewritten in place is torn by a crash), so that a failure
    // or a crash at any point leaves the original file as it was.
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        FILE* in = std::fopen(path_.c_str(), "rb");
        if (!in)
            return false;
        FILE* out = std::fopen(temporary, "wb");
        bool ok = out && ::fseeko(in, static_cast<off_t>(oldLength), SEEK_SET) == 0 &&
                  i3d::WriteAll(out, bytes.data(), bytes.size());
        uint8_t buffer[65536];
        for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            ok = i3d::WriteAll(out, buffer, n);
        ok = ok && !std::ferror(in);
        std::fclose(in);
        if (out && std::fclose(out) != 0)
            ok = false;
        return ok;
    };
    // The caller tells the user; the thread's last error holds the cause.
    if (!SaveFileSafely(path_.c_str(), steps, false))
        return kFailed;
    t.size = size;
    hasTag_ = true;
    return kWritten;
}

int64_t ReadId3v2Length(const char* path)
{
    if (!path || !path[0])
        return 0;
    const ID3V2Tags tags(path);
    if (!tags.HasTag())
        return 0;
    const std::string text = tags.GetLength();
    int64_t ms = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9' || ms > (int64_t{1} << 40))
            break;
        ms = ms * 10 + (c - '0');
    }
    return ms;
}

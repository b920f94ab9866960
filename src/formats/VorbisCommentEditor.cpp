#include "formats/VorbisCommentEditor.h"
#include "model/base/Settings.h"
#include "model/store/SafeSave.h"


#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <strings.h>

namespace vorbiscomment_detail
{
constexpr size_t kChunk = 4096;
constexpr int32_t kEmptyReads = 10;

// A page kept as bytes: other streams' pages wait here to be written in order.
struct PageCopy
{
    std::vector<unsigned char> header, body;
};

PageCopy Copy(const ogg_page& page)
{
    return {std::vector<unsigned char>(page.header, page.header + page.header_len),
            std::vector<unsigned char>(page.body, page.body + page.body_len)};
}

struct Packet
{
    std::vector<unsigned char> bytes;
};
} // namespace vorbiscomment_detail

namespace vcd = vorbiscomment_detail;

struct VorbisCommentEditor::State
{
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool streamInit = false;
    vorbis_info info{};
    vorbis_comment comment{};
    bool infoInit = false;
    int serial = 0;
    std::vector<int> serials;
    vcd::Packet identification, setup;
    std::deque<vcd::PageCopy> buffered;
    bool inputEnd = false;
    bool streamEnd = false;
    size_t firstRead = 0;
    int32_t reads = 0;

    ~State()
    {
        if (streamInit)
            ogg_stream_clear(&stream);
        if (infoInit)
        {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
        ogg_sync_clear(&sync);
    }
};

VorbisCommentEditor::VorbisCommentEditor() = default;
VorbisCommentEditor::~VorbisCommentEditor() { Free(); }

void VorbisCommentEditor::Free()
{
    s_.reset();
    comments_.clear();
    vendor_.clear();
    input_ = nullptr;
}

bool VorbisCommentEditor::ReadMore()
{
    char* buffer = ogg_sync_buffer(&s_->sync, static_cast<long>(vcd::kChunk));
    if (!buffer)
    {
        error_ = "Couldn't get enough memory for input buffering.";
        return false;
    }
    const size_t got = std::fread(buffer, 1, vcd::kChunk, input_);
    if (s_->reads++ == 0)
        s_->firstRead = got;
    ogg_sync_wrote(&s_->sync, static_cast<long>(got));
    if (got == 0)
        s_->inputEnd = true;
    return got > 0;
}

// The next whole page (gaps skipped); false at the end of the input.
bool VorbisCommentEditor::NextPage(void* pagePointer)
{
    auto* page = static_cast<ogg_page*>(pagePointer);
    for (;;)
    {
        const int rc = ogg_sync_pageout(&s_->sync, page);
        if (rc == 1)
            return true;
        if (rc < 0)
        {
            error_ = "Corrupt or missing data, continuing...";
            continue;
        }
        if (!ReadMore())
            return false;
    }
}

int32_t VorbisCommentEditor::Open(FILE* input)
{
    Free();
    error_.clear();
    if (!input)
    {
        error_ = "Input truncated or empty.";
        return -1;
    }
    input_ = input;
    s_ = std::make_unique<State>();
    ogg_sync_init(&s_->sync);
    ogg_page page{};
    bool first = false;
    for (int32_t i = 0; i <= vcd::kEmptyReads && !first; ++i)
    {
        if (ogg_sync_pageout(&s_->sync, &page) == 1)
            first = true;
        else if (!ReadMore() && s_->inputEnd)
            break;
    }
    if (!first && ogg_sync_pageout(&s_->sync, &page) == 1)
        first = true;
    if (!first)
    {
        // A full first chunk without a page is data of another kind; less is a short file.
        error_ = s_->firstRead == vcd::kChunk ? "Input is not an Ogg bitstream." : "Input truncated or empty.";
        return -1;
    }
    // The starting pages: the first Vorbis stream is the one edited, the others are copied.
    bool found = false;
    while (ogg_page_bos(&page))
    {
        ogg_stream_state probe{};
        ogg_stream_init(&probe, ogg_page_serialno(&page));
        ogg_packet packet{};
        const bool vorbis = ogg_stream_pagein(&probe, &page) == 0 && ogg_stream_packetout(&probe, &packet) == 1
                            && vorbis_synthesis_idheader(&packet) == 1;
        if (vorbis && !found)
        {
            found = true;
            s_->serial = ogg_page_serialno(&page);
            ogg_stream_init(&s_->stream, s_->serial);
            s_->streamInit = true;
            ogg_stream_pagein(&s_->stream, &page);
            vorbis_info_init(&s_->info);
            vorbis_comment_init(&s_->comment);
            s_->infoInit = true;
        }
        else
        {
            s_->serials.push_back(ogg_page_serialno(&page));
            s_->buffered.push_back(vcd::Copy(page));
        }
        ogg_stream_clear(&probe);
        if (!NextPage(&page))
        {
            error_ = found ? "EOF before end of Vorbis headers." : "EOF before recognised stream.";
            return -1;
        }
    }
    if (!found)
    {
        error_ = "Ogg bitstream does not contain a supported data-type.";
        return -1;
    }
    // Three header packets of the edited stream; other streams' pages wait their turn.
    if (ogg_page_serialno(&page) == s_->serial)
        ogg_stream_pagein(&s_->stream, &page);
    else
        s_->buffered.push_back(vcd::Copy(page));
    int headers = 0;
    ogg_packet packet{};
    for (;;)
    {
        while (headers < 3 && ogg_stream_packetout(&s_->stream, &packet) == 1)
        {
            if (vorbis_synthesis_headerin(&s_->info, &s_->comment, &packet) < 0)
            {
                error_ = headers == 0 ? "Ogg bitstream does not contain Vorbis data." : "Corrupt secondary header.";
                return -1;
            }
            if (headers == 0)
                s_->identification.bytes.assign(packet.packet, packet.packet + packet.bytes);
            if (headers == 2)
                s_->setup.bytes.assign(packet.packet, packet.packet + packet.bytes);
            ++headers;
        }
        if (headers == 3)
            break;
        if (!NextPage(&page))
        {
            error_ = "EOF before end of Vorbis headers.";
            return -1;
        }
        if (ogg_page_serialno(&page) == s_->serial)
            ogg_stream_pagein(&s_->stream, &page);
        else
            s_->buffered.push_back(vcd::Copy(page));
    }
    vendor_ = s_->comment.vendor ? s_->comment.vendor : "";
    for (int i = 0; i < s_->comment.comments; ++i)
        comments_.emplace_back(s_->comment.user_comments[i], static_cast<size_t>(s_->comment.comment_lengths[i]));
    return 0;
}

bool VorbisCommentEditor::WritePage(FILE* output, const void* pagePointer)
{
    const auto* page = static_cast<const ogg_page*>(pagePointer);
    if (std::fwrite(page->header, 1, static_cast<size_t>(page->header_len), output) != static_cast<size_t>(page->header_len)
        || std::fwrite(page->body, 1, static_cast<size_t>(page->body_len), output) != static_cast<size_t>(page->body_len))
    {
        error_ = "Error writing stream to output. Output stream may be corrupted or truncated.";
        return false;
    }
    return true;
}

int32_t VorbisCommentEditor::Write(FILE* output)
{
    if (!s_ || !output)
        return -1;
    auto writeBuffered = [&]() {
        for (; !s_->buffered.empty(); s_->buffered.pop_front())
        {
            const auto& c = s_->buffered.front();
            if (std::fwrite(c.header.data(), 1, c.header.size(), output) != c.header.size()
                || std::fwrite(c.body.data(), 1, c.body.size(), output) != c.body.size())
            {
                error_ = "Error writing stream to output. Output stream may be corrupted or truncated.";
                return false;
            }
        }
        return true;
    };
    ogg_stream_state out{};
    ogg_stream_init(&out, s_->serial);
    struct Clear
    {
        ogg_stream_state* s;
        ~Clear() { ogg_stream_clear(s); }
    } clear{&out};

    // The comment header (Vorbis I): type 3, "vorbis", the file's vendor, the comments, framing.
    oggpack_buffer pack{};
    oggpack_writeinit(&pack);
    oggpack_write(&pack, 3, 8);
    for (const char* p = "vorbis"; *p; ++p)
        oggpack_write(&pack, static_cast<unsigned char>(*p), 8);
    oggpack_write(&pack, static_cast<unsigned long>(vendor_.size()), 32);
    for (unsigned char ch : vendor_)
        oggpack_write(&pack, ch, 8);
    oggpack_write(&pack, static_cast<unsigned long>(comments_.size()), 32);
    for (const auto& c : comments_)
    {
        oggpack_write(&pack, static_cast<unsigned long>(c.size()), 32);
        for (unsigned char ch : c)
            oggpack_write(&pack, ch, 8);
    }
    oggpack_write(&pack, 1, 1);

    ogg_packet id{}, comment{}, code{};
    id.packet = s_->identification.bytes.data();
    id.bytes = static_cast<long>(s_->identification.bytes.size());
    id.b_o_s = 1;
    comment.packet = oggpack_get_buffer(&pack);
    comment.bytes = oggpack_bytes(&pack);
    comment.packetno = 1;
    code.packet = s_->setup.bytes.data();
    code.bytes = static_cast<long>(s_->setup.bytes.size());
    code.packetno = 2;
    ogg_page page{};
    bool ok = true;
    ogg_stream_packetin(&out, &id);
    while (ok && ogg_stream_flush(&out, &page))
        ok = WritePage(output, &page);
    ok = ok && writeBuffered();
    ogg_stream_packetin(&out, &comment);
    ogg_stream_packetin(&out, &code);
    while (ok && ogg_stream_flush(&out, &page))
        ok = WritePage(output, &page);
    oggpack_writeclear(&pack);

    // The audio packets, with the granule positions the block sizes give.
    ogg_int64_t granule = 0;
    long previous = 0;
    ogg_packet packet{};
    while (ok && !s_->streamEnd)
    {
        while (ok && ogg_stream_packetout(&s_->stream, &packet) == 1)
        {
            const long size = vorbis_packet_blocksize(&s_->info, &packet);
            if (previous)
                granule += (previous + size) / 4;
            previous = size;
            if (packet.granulepos == -1)
                packet.granulepos = granule;
            else if (granule > packet.granulepos)
            {
                granule = packet.granulepos;
                ogg_stream_packetin(&out, &packet);
                while (ok && ogg_stream_flush(&out, &page))
                    ok = WritePage(output, &page);
                if (packet.e_o_s)
                    s_->streamEnd = true;
                continue;
            }
            ogg_stream_packetin(&out, &packet);
            while (ok && ogg_stream_pageout(&out, &page))
                ok = WritePage(output, &page);
            if (packet.e_o_s)
                s_->streamEnd = true;
        }
        if (!ok || s_->streamEnd)
            break;
        ogg_page in{};
        if (!NextPage(&in))
            break;
        if (ogg_page_serialno(&in) == s_->serial)
            ogg_stream_pagein(&s_->stream, &in);
        else
            ok = WritePage(output, &in);
    }
    while (ok && ogg_stream_flush(&out, &page))
        ok = WritePage(output, &page);
    // Everything after the edited stream is copied as it stands.
    ogg_page rest{};
    while (ok && NextPage(&rest))
        ok = WritePage(output, &rest);
    s_->identification.bytes.clear();
    s_->setup.bytes.clear();
    return ok ? 0 : -1;
}

bool PatchVorbisCommentText(const char* path)
{
    if (!path || !path[0])
        return false;
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    VorbisCommentEditor editor;
    if (editor.Open(in) != 0)
    {
        std::fprintf(stderr, "Failed to open file as Vorbis: %s\n", editor.LastError().c_str());
        std::fclose(in);
        return false;
    }
    // Missing or empty keys read as the registry's defaults.
    char search[257] = {}, replacement[257] = {};
    std::snprintf(search, sizeof search, "%s", halmora::model::Settings().patcherSearchString().c_str());
    std::snprintf(replacement, sizeof replacement, "%s", halmora::model::Settings().patcherNewString().c_str());
    bool changed = false;
    for (auto& c : editor.Comments())
        if (c.compare(0, std::strlen(search), search) == 0 && strcasecmp(c.c_str(), replacement) != 0)
        {
            c = replacement;
            changed = true;
        }
    bool written = false;
    if (changed)
    {
        // The patched file replaces the old one through the safe save: a failure or a crash
        // leaves the old file as it was.
        SafeSaveSteps steps;
        steps.write = [&](const char* temporary)
        {
            FILE* out = std::fopen(temporary, "wb");
            if (!out)
                return false;
            bool ok = editor.Write(out) == 0;
            ok = std::fclose(out) == 0 && ok;
            if (!ok)
                std::fprintf(stderr, "Failed to write comments to output file: %s\n", editor.LastError().c_str());
            return ok;
        };
        written = SaveFileSafely(path, steps, false) != 0;
        if (!written)
            std::fprintf(stderr, "Error writing %s\n", path);
    }
    editor.Free();
    std::fclose(in);
    if (!written)
        return false;
    return true;
}

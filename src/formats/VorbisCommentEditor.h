// Rewriting the comments of an Ogg Vorbis file without decoding its audio: the editor reads the
// three Vorbis header packets, the caller edits the comment list, and the editor writes a copy
// of the stream with a new comment header (audio packets and their granule positions kept, the
// pages of other logical streams copied). The patcher replaces one configured comment in place.
// Main thread or a batch worker; nothing is shared between editors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class VorbisCommentEditor
{
public:
    VorbisCommentEditor();
    ~VorbisCommentEditor();
    VorbisCommentEditor(const VorbisCommentEditor&) = delete;
    VorbisCommentEditor& operator=(const VorbisCommentEditor&) = delete;

    // 0, or -1 with LastError() set.
    int32_t Open(FILE* input);
    // The comments of the opened stream ("NAME=value"), for the caller to change.
    std::vector<std::string>& Comments() { return comments_; }
    const std::string& Vendor() const { return vendor_; }
    // Writes the stream with the comments as they are now; 0, or -1 with LastError() set.
    int32_t Write(FILE* output);
    // Releases every buffer; the last error text survives.
    void Free();
    const std::string& LastError() const { return error_; }

private:
    struct State;
    bool ReadMore();
    bool NextPage(void* page);
    bool WritePage(FILE* output, const void* page);

    std::unique_ptr<State> s_;
    std::vector<std::string> comments_;
    std::string vendor_;
    std::string error_;
    FILE* input_ = nullptr;
};

// Replaces every comment that begins with the profile's search text (section "Patcher", key
// "SearchString") and differs from its new text ("NewString") by the new text, rewriting the
// file through "<path>~". Messages go to the standard error stream. True when the file was
// rewritten.
bool PatchVorbisCommentText(const char* path);

// A test file layer for the flushes of replacing writes (platform/files/DurableSync.h): it
// records every flush in order, each with what a watched path held at that moment (so a test
// sees whether the rename had happened yet), passes the flush on to the real call, and can
// make file flushes fail. One recorder at a time; the previous layer comes back when it goes.
#pragma once

#include "platform/files/DurableSync.h"

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace halmora::testing
{
class DurableSyncRecorder
{
public:
    struct Flush
    {
        std::string kind;    // "file" or "folder"
        std::string path;    // what was flushed
        std::string watched; // the watched file's bytes at that moment ("<none>" when missing)
    };

    explicit DurableSyncRecorder(std::string watched, int failFilesWith = 0)
        : watched_(std::move(watched)), failFilesWith_(failFilesWith)
    {
        Current() = this;
        previous_ = files::InstallDurableSyncLayer({&OnFile, &OnFolder});
    }
    ~DurableSyncRecorder()
    {
        files::InstallDurableSyncLayer(previous_);
        Current() = nullptr;
    }
    DurableSyncRecorder(const DurableSyncRecorder&) = delete;
    DurableSyncRecorder& operator=(const DurableSyncRecorder&) = delete;

    const std::vector<Flush>& flushes() const { return flushes_; }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "<none>";
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static DurableSyncRecorder*& Current()
    {
        static DurableSyncRecorder* current = nullptr;
        return current;
    }
    static int OnFile(int fd, const char* path)
    {
        DurableSyncRecorder* r = Current();
        r->flushes_.push_back({"file", path, Contents(r->watched_)});
        return r->failFilesWith_ ? r->failFilesWith_ : (::fsync(fd) == 0 ? 0 : 1);
    }
    static int OnFolder(int fd, const char* path)
    {
        DurableSyncRecorder* r = Current();
        r->flushes_.push_back({"folder", path, Contents(r->watched_)});
        return ::fsync(fd) == 0 ? 0 : 1;
    }

    std::string watched_;
    int failFilesWith_;
    files::DurableSyncLayer previous_{};
    std::vector<Flush> flushes_;
};
} // namespace halmora::testing

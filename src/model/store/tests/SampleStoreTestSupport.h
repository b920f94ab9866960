// Helpers of the sample-store tests: a temporary folder, outside tools run without a shell,
// a capture of the sample store's seams, and a file-backed sample built by hand.
#pragma once

#include "osal/PathUtils.h"

#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleStoreSeams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halmora::model::test
{
// The program's store for a test, as after start-up: one store for the whole run (pool blocks
// are never given back, as in the program), its lists emptied, made the program's, with the page
// limit of 8 and the two pages start-up reserves.
ProjectStore* StartRunStore();

class SampleTempDir
{
public:
    SampleTempDir();
    ~SampleTempDir();
    SampleTempDir(const SampleTempDir&) = delete;
    SampleTempDir& operator=(const SampleTempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool SampleToolExists(const std::string& name);
// Standard output of the tool, or nothing when it failed. Fixed argument vector, no shell.
std::optional<std::string> SampleRunTool(const std::vector<std::string>& argv);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
int64_t FileSizeOf(const std::string& path);

// Records messages, questions and log lines of the seams; answers questions with a chosen
// button; settings come from a small table. Restores the defaults when destroyed.
class SeamCapture
{
public:
    SeamCapture();
    ~SeamCapture();
    SeamCapture(const SeamCapture&) = delete;
    SeamCapture& operator=(const SeamCapture&) = delete;

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> logs;
    UINT answer = 0; // 0: the second button
    std::vector<std::pair<std::string, int32_t>> settings;
    int64_t freeSpace = -2; // -2: ask the file system
    std::string projectFiles;

private:
    FreeBytesProbe previousProbe_ = nullptr;
};

// A file-backed wave sample with its record, built the way the sample creation builds one;
// freed with its handles.
struct TestSample
{
    SampleInfo si{};
    SiExtension ext{};
    TestSample();
    ~TestSample();
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;
};

// Creates `path` with a new wave header (multimedia layout, or the large layout with
// `plain`) for values of `bits` and `channels`; the data is not written.
std::unique_ptr<TestSample> MakeWaveSample(const std::string& path, int32_t bits, int32_t channels, int32_t rate,
                                           bool plain = false);
} // namespace halmora::model::test

// The program's diagnostic messages: internal conditions worth counting that are never shown
// (a failed device set-up, a bad free, an allocation of zero bytes). The counter is the only
// trace a user's program keeps; the last texts are kept for a look in a debugger or a test.
//
// Threads: any, the audio threads included (no lock, no allocation).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halmora::model
{
// Counts one diagnostic message. The text must live as long as the program (a literal): it is
// kept by its pointer.
void CountDiagnosticMessage(const char* text);
// How many were counted since the start.
int64_t DiagnosticMessageCount();
// The texts of the messages counted since `count` (an earlier DiagnosticMessageCount()), oldest
// first; at most the last kRecentDiagnostics of them.
constexpr int32_t kRecentDiagnostics = 16;
std::vector<std::string> DiagnosticMessagesSince(int64_t count);
} // namespace halmora::model

// A project that is listed but whose tracks are still being made.
//
// A new project is listed before its tracks and their overview levels are linked. Threads that
// walk the lists without the creating thread's knowledge (the overview builder) must not enter
// such a project; they leave its pending work for a later pass.
//
// Threads: any thread.
#pragma once

struct ProjektInfo;

namespace halmora::model
{
// Marks `projekt` as being made from before it is listed until its tracks are complete.
void BeginProjektMaking(const ProjektInfo* projekt);
void EndProjektMaking(const ProjektInfo* projekt);
bool IsProjektBeingMade(const ProjektInfo* projekt);

// Holds the mark for one creation: ends it on every exit.
class ProjektMakingScope
{
public:
    explicit ProjektMakingScope(const ProjektInfo* projekt) : m_projekt(projekt) { BeginProjektMaking(projekt); }
    ~ProjektMakingScope() { EndProjektMaking(m_projekt); }
    ProjektMakingScope(const ProjektMakingScope&) = delete;
    ProjektMakingScope& operator=(const ProjektMakingScope&) = delete;

private:
    const ProjektInfo* m_projekt;
};
} // namespace halmora::model

// Wave projects on real files and virtual projects built from the model's records, with the
// neighbours the wave-view routines call (project creation, closing, import, bounce) played by
// small probes over the same records.
#pragma once

#include "PagedSampleFixture.h"

#include "model/base/Prompts.h"
#include "model/records/PlayListEntry.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"
#include "model/waveviews/WaveView.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/waveviews/WaveViewDetail.h"
#include "platform/testing/ToolRunner.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace halmora::model::test
{
class WaveViewFixture : public PagedSampleFixture
{
protected:
    void SetUp() override
    {
        PagedSampleFixture::SetUp();
        store_->sb_PageLimit = 8;
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
        active_ = this;
        seams::ProjectRoutinesServices routines{};
        routines.closeProjekt = [](ProjektInfo* p, int32_t) { return active_->Close(p); };
        routines.createUndoProjekt = [](ProjektInfo* p, int32_t label, DWORD) -> ProjektInfo* {
            active_->undoLabels_.push_back(std::string(p->pi_Name) + ":" +
                                           (label == waveview::kUndoLabelNewProject ? "New project" : "?"));
            return nullptr;
        };
        // The channel files here are named "<title>_<n>.wav", not as a project names them:
        // they keep their names when a channel moves.
        routines.renameProjectTrackFiles = [](ProjektInfo*) { return 1; };
        routines.renameTrackFileForProject = [](ProjektInfo*, SampleInfo*, int32_t, int32_t) { return 1; };
        seams::Install(routines);
        seams::DocumentServices document{};
        document.runNewProjectCommand = [](NewProjekt* np) -> ProjektInfo* {
            if (np->np_Kind == PI_KIND_WAVE)
                return active_->MakeNewWave(np);
            ProjektInfo* zez = active_->MakeZez(np->np_Tracks, np->np_SampleRate);
            std::snprintf(zez->pi_Name, sizeof zez->pi_Name, "%s", np->np_Name);
            std::snprintf(zez->pi_Folder, sizeof zez->pi_Folder, "%s", np->np_ProjektDir);
            zez->pi_Length = np->np_Length;
            return zez;
        };
        seams::Install(document);
        seams::ProjectioServices files{};
        files.importFileIntoZez = [](const char* path, int32_t) -> ProjektInfo* { return active_->OpenWave(path); };
        seams::Install(files);
    }

    static void ClearObjects(ProjektInfo* zez)
    {
        for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
        {
            auto* track = static_cast<SampleInfo*>(t);
            while (auto* o = static_cast<PlayListEntry*>(GetHead(&track->si_Objects)))
                seams::Edit().deleteObject(zez, track, o);
        }
    }

    void TearDown() override
    {
        EXPECT_EQ(script_.Remaining(), 0u);
        // Objects first: they hold use counts of the wave projects' channels.
        for (auto& projekt : projekts_)
            if (projekt->pi_Kind == PI_KIND_ZEZ)
                ClearObjects(projekt.get());
        for (auto& projekt : projekts_)
            DropTracks(projekt.get());
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        active_ = nullptr;
        PagedSampleFixture::TearDown();
    }

    static int16_t Pattern(int64_t i, int32_t channel) { return static_cast<int16_t>((i * 37 + channel * 1000) % 20000 - 10000); }

    static SampleInfo* NewChannelFile(const std::string& path, int64_t length, int32_t rate)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = 16;
        request.ns_Flags = SI_KIND_NEW_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL | SI_NO_PLAIN_HANDLE;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, name, 0);
        if (si)
            si->si_SampleRate = rate;
        return si;
    }

    static void WriteValues(SampleInfo* si, const std::function<int16_t(int64_t)>& value)
    {
        std::vector<int16_t> values(static_cast<size_t>(si->si_Length));
        for (int64_t i = 0; i < si->si_Length; ++i)
            values[static_cast<size_t>(i)] = value(i);
        WritePosition(si, values.data(), si->si_Length * 2, 0, 0, 0);
    }

    // The values as the pages show them (written pages need not be on the disk yet).
    static std::vector<int16_t> ReadValues(SampleInfo* si)
    {
        std::vector<int16_t> values;
        VPointer* vp = CreateShortPointer(si, 0, VP_READ, __FILE__, __LINE__, 0, nullptr);
        if (!vp)
            return values;
        for (int64_t i = 0; i < si->si_Length; ++i)
            values.push_back(static_cast<int16_t>(ReadSampleRaw(vp)));
        FreeVPointer(vp, __FILE__, __LINE__);
        return values;
    }

    static std::vector<int16_t> PatternValues(int64_t length, int32_t channel)
    {
        std::vector<int16_t> values;
        for (int64_t i = 0; i < length; ++i)
            values.push_back(Pattern(i, channel));
        return values;
    }

    // A wave project of `channels` 16-bit channel files "<title>_<n>.wav" in the temporary folder.
    ProjektInfo* MakeWave(const std::string& title, int32_t channels, int64_t length, int32_t rate = 44100)
    {
        ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
        std::snprintf(wave->pi_Name, sizeof wave->pi_Name, "%s.HDP", title.c_str());
        std::snprintf(wave->pi_Folder, sizeof wave->pi_Folder, "%s/", dir_.path().c_str());
        std::snprintf(wave->pi_DataExtension, sizeof wave->pi_DataExtension, ".wav");
        wave->pi_SampleRate = rate;
        wave->pi_Length = length;
        wave->pi_Tempo = 120.0;
        for (int32_t c = 0; c < channels; ++c)
        {
            SampleInfo* si = NewChannelFile(dir_ / (title + "_" + std::to_string(c + 1) + ".wav"), length, rate);
            EXPECT_NE(si, nullptr);
            if (!si)
                return wave;
            WriteValues(si, [c](int64_t i) { return Pattern(i, c); });
            AddTailLocked(&wave->pi_Tracks, si, &wave->pi_Mode, -2);
            si->si_Projekt = wave;
        }
        return wave;
    }

    // A new wave project as the creation makes one: silent channel files "<title>_<n>.wav".
    ProjektInfo* MakeNewWave(const NewProjekt* np)
    {
        ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
        std::snprintf(wave->pi_Name, sizeof wave->pi_Name, "%s", np->np_Name);
        std::snprintf(wave->pi_Folder, sizeof wave->pi_Folder, "%s", np->np_ProjektDir);
        wave->pi_SampleRate = np->np_SampleRate;
        wave->pi_Length = np->np_Length;
        std::string title = np->np_Name;
        title.erase(title.find_last_of('.') == std::string::npos ? title.size() : title.find_last_of('.'));
        for (int32_t c = 0; c < np->np_Tracks; ++c)
        {
            SampleInfo* si = NewChannelFile(std::string(np->np_ProjektDir) + title + "_" + std::to_string(c + 1) + ".wav",
                                            np->np_Length, np->np_SampleRate);
            if (!si)
                return nullptr;
            AddTailLocked(&wave->pi_Tracks, si, &wave->pi_Mode, -2);
            si->si_Projekt = wave;
        }
        return wave;
    }

    // An existing wave file opened as a one-channel wave project.
    ProjektInfo* OpenWave(const std::string& path)
    {
        const int64_t bytes = FileSizeOf(path) - 44;
        if (bytes < 0)
            return nullptr;
        NewSample request{};
        request.ns_Length = bytes / 2;
        request.ns_Bits = 16;
        request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, name, 0);
        if (!si)
            return nullptr;
        ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
        const size_t slash = path.find_last_of('/');
        std::snprintf(wave->pi_Name, sizeof wave->pi_Name, "%s", path.substr(slash + 1).c_str());
        std::snprintf(wave->pi_Folder, sizeof wave->pi_Folder, "%s", path.substr(0, slash + 1).c_str());
        wave->pi_SampleRate = si->si_SampleRate = 44100;
        wave->pi_Length = bytes / 2;
        AddTailLocked(&wave->pi_Tracks, si, &wave->pi_Mode, -2);
        si->si_Projekt = wave;
        return wave;
    }

    ProjektInfo* MakeZez(int32_t tracks, int32_t rate = 44100)
    {
        ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
        zez->pi_SampleRate = rate;
        for (int32_t i = 0; i < tracks; ++i)
            AddTrack(zez, 0, SI_KIND_PLACEHOLDER | SI_LENGTH_ONLY);
        return zez;
    }

    // Closes a project as the close routine would: off its list, its tracks freed.
    int32_t Close(ProjektInfo* projekt)
    {
        if (refuseClose_)
            return 0;
        CountedList& list = projekt->pi_Kind == PI_KIND_WAVE ? store_->sb_Projekts : store_->sb_PLProjekts;
        for (ListNode* n = list.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            if (n == projekt)
            {
                RemoveLocked(projekt, &list.cl_Count, -2);
                break;
            }
        closed_.push_back(projekt->pi_Name);
        DropTracks(projekt);
        if (afterClose_)
            afterClose_(projekt);
        return 1;
    }

    void DropTracks(ProjektInfo* projekt)
    {
        while (ListNode* node = RemHeadLocked(&projekt->pi_Tracks, &projekt->pi_Mode, -2))
            DeleteSample(projekt, static_cast<SampleInfo*>(node), 0);
    }

    std::vector<PlayListEntry*> Objects(ProjektInfo* zez, int32_t track)
    {
        std::vector<PlayListEntry*> objects;
        ListNode* t = zez->pi_Tracks.lh_Head;
        for (int32_t i = 0; i < track && t; ++i)
            t = t->ln_Succ;
        for (ListNode* o = t ? static_cast<SampleInfo*>(t)->si_Objects.lh_Head : nullptr; o && o->ln_Succ; o = o->ln_Succ)
            objects.push_back(static_cast<PlayListEntry*>(o));
        return objects;
    }

    void ExpectMessage(const std::string& part)
    {
        PromptAnswer ok;
        ok.result = 1;
        script_.Expect(PromptKind::MessageBox, part, ok);
    }

public:
    static inline WaveViewFixture* active_ = nullptr;
    static std::string InDir(const std::string& name) { return active_->dir_ / name; }
    static ProjektInfo* OpenInActive(const std::string& path) { return active_->OpenWave(path); }
    static ProjektInfo* MakeWaveInActive(const std::string& title, int64_t length)
    {
        return active_->MakeWave(title, 1, length);
    }
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previousPrompts_ = nullptr;
    std::vector<std::string> undoLabels_;
    std::vector<std::string> closed_;
    bool refuseClose_ = false;
    std::function<void(ProjektInfo*)> afterClose_;

protected:
};
} // namespace halmora::model::test

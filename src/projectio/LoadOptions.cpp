// File-load options, ".load" presets and the wave-format values.
#include "projectio/LoadOptions.h"

#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramPaths.h"
#include "model/store/SafeSave.h"
#include "platform/profile/PrivateProfile.h"
#include "projectio/seams/ImportDialogServices.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace
{
bool g_wordsLoaded = false;
LoadOptionWords g_words;
WaveFormatValues g_waveFormat;

constexpr const char* kSection = "Load";

void LoSetBit(DWORD* word, DWORD bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); }

std::string LoPresetFolder()
{
    char folder[MAX_PATH];
    GetUserContentPath("Presets/", folder, CONTENT_FXPRESETS);
    return folder;
}

bool LoEndsWithLoad(const std::string& name)
{
    return name.size() > 5 && strcasecmp(name.c_str() + name.size() - 5, ".load") == 0;
}
} // namespace

LoadOptionWords& GetLoadOptionWords()
{
    if (!g_wordsLoaded)
    {
        g_wordsLoaded = true;
        const auto& seams = halmora::model::Seams();
        g_words.word1 = static_cast<DWORD>(seams.getSetting("Flags", 0));
        g_words.word2 = static_cast<DWORD>(seams.getSetting("Flags2", 0));
        g_words.word3 = static_cast<DWORD>(seams.getSetting("Flags3", 0));
        g_words.word4 = static_cast<DWORD>(seams.getSetting("Flags4", 0));
    }
    return g_words;
}

LoadPreset LoadPresetFromWords(const LoadOptionWords& w)
{
    LoadPreset p;
    p.sortMode = (w.word1 & LOADOPT1_ALPHABETICAL) ? 1 : (w.word1 & LOADOPT1_SYNC_POSITIONS) ? 2 : 0;
    p.copyLocal = (w.word2 & LOADOPT2_COPY_LOCAL) ? 1 : 0;
    p.convert = (w.word3 & LOADOPT3_CONVERT) ? 1 : 0;
    p.group = (w.word1 & LOADOPT1_GROUP) ? 1 : 0;
    p.loadLR = (w.word1 & LOADOPT1_LR_AS_STEREO) ? 1 : 0;
    p.eachFileInATrack = (w.word1 & LOADOPT1_EACH_FILE_IN_TRACK) ? 1 : 0;
    p.loadMultichannelFolder = (w.word4 & LOADOPT4_NO_FOLDER_TRACK) ? 0 : 1;
    return p;
}

void ApplyLoadPreset(const LoadPreset& p, LoadOptionWords* w)
{
    LoSetBit(&w->word1, LOADOPT1_ALPHABETICAL, p.sortMode == 1);
    LoSetBit(&w->word1, LOADOPT1_SYNC_POSITIONS, p.sortMode == 2);
    LoSetBit(&w->word2, LOADOPT2_COPY_LOCAL, p.copyLocal != 0);
    LoSetBit(&w->word3, LOADOPT3_CONVERT, p.convert != 0);
    LoSetBit(&w->word1, LOADOPT1_GROUP, p.group != 0);
    LoSetBit(&w->word1, LOADOPT1_LR_AS_STEREO, p.loadLR != 0);
    LoSetBit(&w->word1, LOADOPT1_EACH_FILE_IN_TRACK, p.eachFileInATrack != 0);
    LoSetBit(&w->word4, LOADOPT4_NO_FOLDER_TRACK, p.loadMultichannelFolder == 0);
}

bool ReadLoadPreset(const char* path, LoadPreset* p)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return false;
    auto get = [&](const char* key, int32_t def) {
        return static_cast<int32_t>(GetPrivateProfileIntA(kSection, key, def, path));
    };
    p->sortMode = get("SortMode", 0);
    p->copyLocal = get("CopyLocal", 0);
    p->convert = get("Convert", 0);
    p->group = get("Group", 0);
    p->loadLR = get("LoadLR", 0);
    p->eachFileInATrack = get("EachFileInATrack", 0);
    p->loadMultichannelFolder = get("LoadMultichannelFolder", 1);
    return true;
}

bool WriteLoadPreset(const char* path, const LoadPreset& p)
{
    const std::pair<const char*, int32_t> values[] = {
        {"SortMode", p.sortMode},   {"CopyLocal", p.copyLocal},
        {"Convert", p.convert},     {"Group", p.group},
        {"LoadLR", p.loadLR},       {"EachFileInATrack", p.eachFileInATrack},
        {"LoadMultichannelFolder", p.loadMultichannelFolder},
    };
    // The whole preset is one file written in one safe save: a preset is never half old, half new.
    std::string text = std::string("[") + kSection + "]\r\n";
    for (const auto& [key, value] : values)
        text += std::string(key) + "=" + std::to_string(value) + "\r\n";
    return path && SaveBytesSafely(path, text.data(), text.size()) != 0;
}

std::vector<std::string> ListLoadPresets(const char* folder)
{
    std::string root = folder && *folder ? folder : LoPresetFolder();
    if (!root.empty() && root.back() != '/')
        root += '/';
    std::vector<std::string> out;
    if (DIR* dir = opendir(root.c_str()))
    {
        while (dirent* e = readdir(dir))
            if (LoEndsWithLoad(e->d_name))
                out.push_back(root + e->d_name);
        closedir(dir);
    }
    return out;
}

int32_t SelectLoadPreset(const std::vector<std::string>& presets, const char* name, const LoadOptionWords& words)
{
    if (name && *name)
    {
        for (size_t i = 0; i < presets.size(); ++i)
            if (strcasecmp(presets[i].c_str(), name) == 0)
                return static_cast<int32_t>(i);
    }
    const LoadPreset current = LoadPresetFromWords(words);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        LoadPreset p;
        if (ReadLoadPreset(presets[i].c_str(), &p) && p == current)
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::string SaveLoadPreset(const char* chosenPath, const LoadOptionWords& words)
{
    if (!chosenPath || !*chosenPath)
        return std::string();
    std::string path = chosenPath;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".load";
    if (slash != std::string::npos)
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    return WriteLoadPreset(path.c_str(), LoadPresetFromWords(words)) ? path : std::string();
}

void TakeLoadOptionChoices(const LoadOptionWords& c, bool severalFiles, bool dontShowTicked, LoadOptionWords* w)
{
    LoSetBit(&w->word2, LOADOPT2_COPY_LOCAL, (c.word2 & LOADOPT2_COPY_LOCAL) != 0);
    LoSetBit(&w->word3, LOADOPT3_CONVERT, (c.word3 & LOADOPT3_CONVERT) != 0);
    LoSetBit(&w->word1, LOADOPT1_LR_AS_STEREO, (c.word1 & LOADOPT1_LR_AS_STEREO) != 0);
    LoSetBit(&w->word4, LOADOPT4_NO_FOLDER_TRACK, (c.word4 & LOADOPT4_NO_FOLDER_TRACK) != 0);
    if (dontShowTicked)
        w->word3 |= LOADOPT3_DONT_SHOW;
    if (severalFiles)
    {
        constexpr DWORD kSeveral = LOADOPT1_ALPHABETICAL | LOADOPT1_SYNC_POSITIONS | LOADOPT1_GROUP
                                   | LOADOPT1_EACH_FILE_IN_TRACK;
        w->word1 = (w->word1 & ~kSeveral) | (c.word1 & kSeveral);
    }
}

int32_t ShowFileLoadOptions(int32_t severalFiles)
{
    if (GetLoadOptionWords().word3 & LOADOPT3_DONT_SHOW)
        return 1;
    const int32_t answer = halmora::seams::ImportDialogs().runFileLoadOptionsDialog(severalFiles);
    return answer == 0 ? 0 : 1;
}

WaveFormatValues& GetWaveFormatValues() { return g_waveFormat; }

LONG WaveFormatDialogBits(const WaveFormatValues& v) { return v.rawMode && v.bits == 32 ? 24 : v.bits; }

void TakeWaveFormatChoices(LONG rate, LONG bits, LONG channels, bool bigEndian, WaveFormatValues* v)
{
    if (rate > 0)
        v->sampleRate = rate;
    v->bits = bits;
    v->channels = channels;
    v->bigEndian = bigEndian;
}

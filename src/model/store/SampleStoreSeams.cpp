#include "model/store/SampleStoreSeams.h"

#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "platform/base/Pending.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace halmora::model
{
namespace
{
void SeamShowNothing(const char* text, UINT) { Hooks().messageBox(text); }
UINT SeamAnswerSecond(const char*, UINT, UINT second) { return second; }
void SeamDropLog(const char* text) { Hooks().writeLog(text, 1); }
void SeamDropLine(const char*, int, const char*) {}
// Keys of the global settings table answer from it once it is loaded; other keys (and every
// key before loading) give the fallback.
int32_t SeamSettingFallback(const char* key, int32_t fallback)
{
    if (!IsSettingsTableLoaded())
        return fallback;
    const int32_t id = FindSettingIdByKey(key);
    return id >= 0 ? GetFactorSetting(id) : fallback;
}

const char* SeamDefaultProjectFiles()
{
    static const std::string folder = [] {
        const char* data = std::getenv("XDG_DATA_HOME");
        std::string base;
        if (data && *data)
            base = data;
        else
        {
            const char* home = std::getenv("HOME");
            base = std::string(home ? home : "/tmp") + "/.local/share";
        }
        return base + "/halmora/ProjectFiles/";
    }();
    return folder.c_str();
}

BOOL SeamFalse() { return FALSE; }

int32_t SeamPendingHeaderChunks(SampleInfo*, ProjektInfo*, HMMIO, HANDLE)
{
    HALMORA_PENDING("ExportRiffChunks and WriteEbuCoreXml");
    return 1;
}

void SeamPendingReadMetadata(SampleInfo*, ProjektInfo*) { HALMORA_PENDING("ReadBroadcastChunks and ReadTrailingChunks"); }

SampleStoreSeams DefaultSeams()
{
    return SampleStoreSeams{SeamShowNothing,         SeamAnswerSecond, SeamDropLog,
                            SeamDropLine,            SeamSettingFallback, SeamDefaultProjectFiles,
                            SeamFalse,               SeamPendingHeaderChunks, SeamPendingReadMetadata};
}

SampleStoreSeams g_sampleStoreSeams = DefaultSeams();
} // namespace

SampleStoreSeams& Seams() { return g_sampleStoreSeams; }
void ResetSeams() { g_sampleStoreSeams = DefaultSeams(); }
} // namespace halmora::model

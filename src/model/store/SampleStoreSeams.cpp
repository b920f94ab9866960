#include "model/store/SampleStoreSeams.h"

#include "model/base/OptionWords.h"

#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "model/base/Prompts.h"
#include "osal/LogSetup.h"
#include "osal/ProgramText.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace halmora::model
{
namespace
{
void SeamShowNothing(const char* text, UINT) { Hooks().messageBox(text); }
UINT SeamAskTwoButtons(const char* text, UINT firstButton, UINT secondButton)
{
    const char* first = GetProgramText(firstButton, "OK");
    const char* second = GetProgramText(secondButton, "Cancel");
    return ShowMessageDialogText(text, first ? first : "OK", second ? second : "Cancel", nullptr, 0, nullptr) ? firstButton
                                                                                                        : secondButton;
}
void SeamDropLog(const char* text) { Hooks().writeLog(text, 1); }
void SeamLogLine(const char* logger, int level, const char* text)
{
    const log4cplus::LogLevel levels[] = {log4cplus::TRACE_LOG_LEVEL, log4cplus::DEBUG_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL};
    yqlog4cplus::GetLogger(logger ? logger : "").log(levels[level < 0 ? 0 : level > 2 ? 2 : level], text ? text : "");
}
// Keys of the global settings table answer from it once it is loaded; other keys (and every
// key before loading) give the fallback.
int32_t SeamSettingFallback(const char* key, int32_t fallback)
{
    // The option words ("Flags".."Flags12", "SyncFlags") live in their own store.
    if (const int32_t word = OptionWordOfKey(key))
        return static_cast<int32_t>(OptionWord(word));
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

SampleStoreSeams DefaultSeams()
{
    return SampleStoreSeams{SeamShowNothing,     SeamAskTwoButtons,  SeamDropLog,
                            SeamLogLine,         SeamSettingFallback, SeamDefaultProjectFiles};
}

SampleStoreSeams g_sampleStoreSeams = DefaultSeams();
} // namespace

SampleStoreSeams& Seams() { return g_sampleStoreSeams; }
void ResetSeams() { g_sampleStoreSeams = DefaultSeams(); }
} // namespace halmora::model

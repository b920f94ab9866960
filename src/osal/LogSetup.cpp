#include "osal/LogSetup.h"

#include "osal/ProgramPaths.h"

#include <log4cplus/config.hxx>
#include <log4cplus/hierarchy.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/spi/factory.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace
{
std::atomic<bool> g_logSetupInitialised{false};
std::string g_logSetupFile;
std::mutex g_logSetupMutex;

std::string LogSetupFindConfiguration()
{
    const std::string folder = halmora::osal::ProgramFolder();
    const std::string title = halmora::osal::ProgramTitle();
    std::vector<std::string> candidates;
    if (!title.empty())
    {
        candidates.push_back(folder + title + ".log.cfg.personal");
        candidates.push_back(folder + title + ".log.cfg");
        candidates.push_back(folder + "log4cplus.cfg.personal");
        candidates.push_back(folder + "log4cplus.cfg");
    }
    else
        candidates.push_back("log4cplus.cfg");
    for (const auto& c : candidates)
    {
        std::error_code ec;
        if (fs::exists(c, ec) && !fs::is_directory(c, ec)) return c;
    }
    return {};
}

// Appender files given without a folder are written to the log folder.
void LogSetupPlaceFiles(log4cplus::helpers::Properties& props)
{
    char logFile[MAX_PATH];
    GetProgramPath(58, logFile, MAX_PATH);
    const std::string logFolder = fs::path(logFile).parent_path().string();
    for (const auto& name : props.propertyNames())
    {
        if (name.rfind("log4cplus.appender.", 0) != 0 || name.size() < 5 || name.compare(name.size() - 5, 5, ".File") != 0)
            continue;
        const std::string value = props.getProperty(name);
        if (value.empty() || fs::path(value).is_absolute()) continue;
        std::error_code ec;
        fs::create_directories(logFolder, ec);
        props.setProperty(name, (fs::path(logFolder) / value).string());
    }
}

yqlog4cplus::YqLog4CPlus g_logSetupHolder;
} // namespace

namespace yqlog4cplus
{
EmptyConfigurator::EmptyConfigurator() : log4cplus::PropertyConfigurator(log4cplus::helpers::Properties())
{
    properties.setProperty("rootLogger", "OFF, STDOUT");
    properties.setProperty("appender.STDOUT", "log4cplus::ConsoleAppender");
}

EmptyConfigurator::~EmptyConfigurator() = default;

YqLog4CPlus::YqLog4CPlus()
{
    if (!g_logSetupInitialised.load()) Initialize();
}

YqLog4CPlus::~YqLog4CPlus()
{
    log4cplus::Logger::getDefaultHierarchy().shutdown();
    log4cplus::threadCleanup();
    log4cplus::deinitialize();
}

void YqLog4CPlus::Initialize()
{
    std::lock_guard<std::mutex> lock(g_logSetupMutex);
    log4cplus::initialize();
    static std::once_flag s_registered;
    std::call_once(s_registered, [] {
        log4cplus::spi::getAppenderFactoryRegistry().put(std::unique_ptr<log4cplus::spi::AppenderFactory>(
            new log4cplus::spi::FactoryTempl<YQRollingFileAppender, log4cplus::spi::AppenderFactory>(
                "yqlog4cplus::YQRollingFileAppender")));
    });
    auto& hierarchy = log4cplus::Logger::getDefaultHierarchy();
    hierarchy.resetConfiguration();
    g_logSetupFile = LogSetupFindConfiguration();
    if (g_logSetupFile.empty())
    {
        EmptyConfigurator().configure();
        g_logSetupInitialised = true;
        return;
    }
    log4cplus::helpers::Properties props(g_logSetupFile);
    LogSetupPlaceFiles(props);
    log4cplus::PropertyConfigurator(props, hierarchy, 0).configure();
    const log4cplus::Logger self = log4cplus::Logger::getInstance("yqlog4cplus");
    if (self.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
        LOG4CPLUS_TRACE(self, "log4cplus: Logging configured using " << g_logSetupFile);
    g_logSetupInitialised = true;
}

bool YqLog4CPlus::IsInitialized() { return g_logSetupInitialised.load(); }

std::string YqLog4CPlus::ConfigurationFile()
{
    std::lock_guard<std::mutex> lock(g_logSetupMutex);
    return g_logSetupFile;
}

log4cplus::Logger GetLogger(const char* name)
{
    if (!g_logSetupInitialised.load()) YqLog4CPlus::Initialize();
    return log4cplus::Logger::getInstance(name ? name : "");
}
} // namespace yqlog4cplus

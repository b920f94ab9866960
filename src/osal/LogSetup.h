// The set-up of the program's named loggers (log4cplus, all below the root "dorvix"), once per
// process, from a property file beside the program; without one, logging is off. Relative file
// names of appenders are taken in the log folder (the folder of path id 58).
//
// Property files tried in the program folder, the first that exists and is not a folder:
//   <title>.log.cfg.personal, <title>.log.cfg, log4cplus.cfg.personal, log4cplus.cfg
// where <title> is the program file's name without its extension.
#pragma once

#include <log4cplus/configurator.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/logger.h>

#include <string>

namespace yqlog4cplus
{
// The process-wide holder of the logging set-up; its destruction at exit shuts logging down.
class YqLog4CPlus
{
public:
    YqLog4CPlus();
    virtual ~YqLog4CPlus();
    // Configures logging (again: a second call reads the files anew) and sets the flag.
    static void Initialize();
    static bool IsInitialized();
    // The property file used by the last Initialize, empty when none was found.
    static std::string ConfigurationFile();
};

// Logging switched off: root logger OFF with one console appender named STDOUT.
class EmptyConfigurator : public log4cplus::PropertyConfigurator
{
public:
    EmptyConfigurator();
    ~EmptyConfigurator() override;
};

// A rolling file appender that configuration files can name "yqlog4cplus::YQRollingFileAppender".
class YQRollingFileAppender : public log4cplus::RollingFileAppender
{
public:
    using log4cplus::RollingFileAppender::RollingFileAppender;
};

// The logger of that name, after setting logging up when that has not happened yet.
log4cplus::Logger GetLogger(const char* name);
} // namespace yqlog4cplus

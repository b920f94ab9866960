// Sets the engine resolution for one test and restores the previous one.
#pragma once

#include "dsp/EngineFormat.h"

class EngineFormatGuard
{
public:
    explicit EngineFormatGuard(int32_t format) : previous_(halmora::GetEngineSampleFormat())
    {
        halmora::SetEngineSampleFormat(format);
    }
    ~EngineFormatGuard() { halmora::SetEngineSampleFormat(previous_); }
    EngineFormatGuard(const EngineFormatGuard&) = delete;
    EngineFormatGuard& operator=(const EngineFormatGuard&) = delete;

private:
    int32_t previous_;
};

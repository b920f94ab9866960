// The contract between the host and effect modules (DSP_DLL_nn, DSP_Volume): shared objects
// built in this tree and loaded from the program's module folder or a /DSP_FOLDER: folder.
//
// A module exports, with C linkage:
//   DspDllMain          required; creates an effect of a type (see DspDllMainFn)
//   FilterDspDllMsg     optional; offered keyboard and mouse messages of the user interface
//   DspDllLiveEffects   optional; the number of the module's effects still alive. A module
//                       without it is never unloaded, since the host cannot tell whether an
//                       effect of it still lives.
//
// The effects a module creates follow the host's reference contract: Release with the last
// reference deletes the effect, except that an effect flagged EFFECT_STATIC (a chain took it
// out while audio threads may still hold it) only drops to 0 references until a forced
// Release.
#pragma once

#include "model/effectchains/IAudioEffect.h"

#include <cstdint>

// Interface version 3.0034: major 3, minor 34.
constexpr int32_t kDspDllInterfaceVersion = 30034;
constexpr int32_t kDspDllHostMajor = kDspDllInterfaceVersion / 10000;
constexpr int32_t kDspDllHostMinor = kDspDllInterfaceVersion - 10000 * kDspDllHostMajor;
static_assert(kDspDllHostMajor == 3 && kDspDllHostMinor == 34);

// The host fills *hostMajor and *hostMinor with its version before each call and *errorCode
// with 0 before the first call of a creation. A module that refuses writes its own version
// into the two words and a failure code into *errorCode, and answers null. The format record
// carries the host.
using DspDllMainFn = IAudioEffect* (*)(int32_t effectTypeId, EffectFormat* format, int32_t* hostMajor,
                                       int32_t* hostMinor, int32_t creationFlags, int32_t* errorCode);
// message: the user interface's message record; non-zero when the module consumed it.
using FilterDspDllMsgFn = int32_t (*)(const void* message);
using DspDllLiveEffectsFn = int32_t (*)();

constexpr const char* kDspDllMainName = "DspDllMain";
constexpr const char* kFilterDspDllMsgName = "FilterDspDllMsg";
constexpr const char* kDspDllLiveEffectsName = "DspDllLiveEffects";

// Module error codes a DspDllMain may write (others are the module's own).
enum : int32_t
{
    DSPDLL_ERR_WRONG_MAJOR = 1,
    DSPDLL_ERR_WRONG_MINOR = 2,
    DSPDLL_ERR_HANDSHAKE = 4,
    DSPDLL_ERR_NOT_CREATED = 5,
    DSPDLL_ERR_NOT_CREATED2 = 6,
    DSPDLL_ERR_NOT_ALLOWED = 7,
};

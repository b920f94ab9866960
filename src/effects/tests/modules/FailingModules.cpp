// Failure fixtures, one module per case, chosen by TEST_MODULE_CASE:
//   1 no DspDllMain at all; 2 answers with another major version; 3 refuses to load (code 7);
//   4 needs a library that is not installed.
#include "TestModule.h"

#if TEST_MODULE_CASE == 1
TEST_MODULE_EXPORT int32_t NotTheEntryPoint()
{
    return 0;
}
#elif TEST_MODULE_CASE == 2
TEST_MODULE_EXPORT IAudioEffect* DspDllMain(int32_t, EffectFormat*, int32_t* hostMajor, int32_t* hostMinor, int32_t,
                                            int32_t*)
{
    *hostMajor = 2;
    *hostMinor = 7;
    return nullptr;
}
#elif TEST_MODULE_CASE == 3
TEST_MODULE_EXPORT IAudioEffect* DspDllMain(int32_t, EffectFormat*, int32_t*, int32_t*, int32_t, int32_t* errorCode)
{
    *errorCode = DSPDLL_ERR_NOT_ALLOWED;
    return nullptr;
}
#elif TEST_MODULE_CASE == 4
int32_t TestDependencyValue();
TEST_MODULE_EXPORT IAudioEffect* DspDllMain(int32_t, EffectFormat*, int32_t*, int32_t*, int32_t, int32_t* errorCode)
{
    *errorCode = TestDependencyValue();
    return nullptr;
}
#endif

// A tiny loadable module for the module-loading tests.
extern "C" __attribute__((visibility("default"))) int KernelTestModuleAnswer()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) int kernelTestModuleValue = 7;

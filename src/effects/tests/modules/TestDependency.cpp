// A library the dependency fixture needs; it is kept out of every search path.
#include <cstdint>

int32_t TestDependencyValue()
{
    return 5;
}

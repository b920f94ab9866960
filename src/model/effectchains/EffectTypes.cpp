#include "model/effectchains/EffectTypes.h"

bool IsEffectOfFamily(int32_t type, int32_t family)
{
    switch (family)
    {
    case 0: return true;
    case 4: return false;
    case 20: return (type >= 22 && type <= 58) || type == 240;
    case 21: return type >= 22 && type <= 38;
    case 40: return type >= 40 && type <= 58;
    case 60: return type >= 60 && type <= 78;
    case 80: return (type >= 81 && type <= 98) || type == 236;
    case 100: return type >= 101 && type <= 118;
    case 120: return type >= 120 && type <= 138;
    case 140: return type >= 140 && type <= 169;
    case 170: return (type >= 171 && type <= 188) || type == 235;
    case 211: return type >= 212 && type <= 219;
    case 221: return type >= 222 && type <= 229;
    default: return type == family;
    }
}

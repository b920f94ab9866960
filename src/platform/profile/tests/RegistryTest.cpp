#include "platform/profile/Registry.h"

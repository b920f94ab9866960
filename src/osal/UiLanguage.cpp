#include "osal/UiLanguage.h"

#include <cstdlib>
#include <strings.h>

namespace halmora::osal
{
bool UiLanguageIs(const char* code)
{
    const char* language = std::getenv("YQ_LANGUAGE");
    return code && language && strncasecmp(language, code, 2) == 0;
}
} // namespace halmora::osal

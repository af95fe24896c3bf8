/*
 * Falls back to UTC when TZ is unset; tzset makes the run-time reread it.
 */
#include "platform/TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace velloran::platform {

void useUtcUnlessZoneChosen() {
    if (std::getenv("TZ")) return;
#ifdef _WIN32
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    setenv("TZ", "UTC0", 0);
    tzset();
#endif
}

}  // namespace velloran::platform

/*
 * Adds the zone's current offset to the host's UTC time.
 */
#include "rig/platform/emulated/os/clock.h"

#include <ctime>
#include <sys/time.h>

namespace rig::os {

LocalTime local_time() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t now = tv.tv_sec;
    tm zone{};
    localtime_r(&now, &zone);
    // tm_gmtoff is positive east of UTC; 1999 microseconds truncate to 1 millisecond.
    return {tv.tv_sec + zone.tm_gmtoff, static_cast<uint32_t>(tv.tv_usec / 1000)};
}

}  // namespace rig::os

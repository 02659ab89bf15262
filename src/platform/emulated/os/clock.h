// The host's clock as local time.
#pragma once

#include <cstdint>

namespace rig::os {

struct LocalTime {
    int64_t seconds;         // since 1970-01-01 00:00 local time
    uint32_t milliseconds;   // into that second
};

// Now, in the zone TZ named when the C library read it (at its first question, or at the
// program's tzset), as localtime_r gives it.
LocalTime local_time();

}  // namespace rig::os

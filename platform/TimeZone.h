#pragma once
// The process's time zone for local dates.

namespace velloran::platform {

// Local dates of this process are in UTC unless the user chose a zone (TZ is set), so that a
// date computed from a given instant is the same on every machine.
void useUtcUnlessZoneChosen();

}  // namespace velloran::platform

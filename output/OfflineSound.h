#pragma once
// The sound of an offline render, computed and never played: the soundtrack and the samples are
// decoded through the mixer (opened by OfflineContext) and mixed by audio/OfflineMix at
// OfflineMixRate.

#include "audio/OfflineMix.h"

namespace velloran {

class Demo;

// The project's soundtrack with each sample at the beats its events play it, as the frame pass
// plays them: visible events at the top level, and through group events every member whose local
// span is active while the group event is. A soundtrack that does not decode is left out, with a
// notice on standard error.
OfflineMix projectMix(Demo& demo);

}  // namespace velloran

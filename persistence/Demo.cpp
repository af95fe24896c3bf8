/*
 * Both drawing calls have empty bodies, so they return at once.
 */
#include "persistence/Demo.h"

namespace velloran {

void Demo::renderAtBeat(float) {}
void Demo::primeEffects() {}

}  // namespace velloran

/*
 * Creates one SimCalls and hands it to the three components; calls_ is declared first, so it
 * exists before them.
 */
#include "sim/sim_world.h"

namespace kw {

SimWorld::SimWorld() : calls_(std::make_shared<SimCalls>()), server_(calls_), kit_(calls_), errors_(calls_) {}

}  // namespace kw

/*
 * Counts server objects created and released per kind through the lifetime of a ServerObjectLife,
 * whose destructor also notes the release.
 */
#include "sim/server_state.h"

namespace kw {

std::string serverObjectName(ServerObject kind) {
  switch (kind) {
    case ServerObject::Global: return "global";
    case ServerObject::Server: return "server";
    case ServerObject::Station: return "station";
    case ServerObject::DataAccess: return "dataaccess";
  }
  // Reached only by a value outside the enumerators above.
  return "?";
}

ServerObjectLife::ServerObjectLife(std::shared_ptr<ServerState> state, ServerObject kind)
    : state_(std::move(state)), kind_(kind) {
  ++state_->created[static_cast<std::size_t>(kind_)];
}

ServerObjectLife::~ServerObjectLife() {
  ++state_->released[static_cast<std::size_t>(kind_)];
  state_->calls->note("release-" + serverObjectName(kind_));
}

}  // namespace kw

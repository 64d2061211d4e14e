/*
 * Keeps one server object per module; a creation that throws is retried next call.
 */
#include "control/environment.h"

#include "outside/com_error.h"

namespace kw {

IGlobalObject& globalObject(Environment& env) {
  if (!env.module.global) env.module.global = env.server.createGlobal();
  return deref(env.module.global);
}

}  // namespace kw

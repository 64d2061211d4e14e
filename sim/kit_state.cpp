/*
 * Looks up texts in the current language; a missing key "a" shows as "[?a]".
 */
#include "sim/kit_state.h"

namespace kw {

String missingTextPlaceholder(const String& key) { return u"[?" + key + u"]"; }

String KitState::text(const String& key) const {
  const String* found = texts.find(language, key);
  return found ? *found : missingTextPlaceholder(key);
}

}  // namespace kw

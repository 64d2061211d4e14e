/*
 * Resolves a ProgID or braced class identifier and creates its object in process or in a local
 * server, throwing on failure.
 */
#include "com/create.h"

#include "com/errors.h"

namespace kw::win {

void createByProgId(const wchar_t* progId, REFIID iid, void** object, CLSID* created) {
  *object = nullptr;
  CLSID clsid;
  check(progId[0] == L'{' ? CLSIDFromString(progId, &clsid) : CLSIDFromProgID(progId, &clsid));
  check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid, object));
  // Written last, so a failed creation leaves it untouched.
  if (created) *created = clsid;
}

}  // namespace kw::win

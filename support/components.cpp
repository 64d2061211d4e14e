/*
 * Lets an INI entry override the built-in ProgID; message flag 0 keeps a missing entry from
 * opening a message box.
 */
#include "support/components.h"

#include "support/ini.h"

namespace kw {

String LoadComponentProgId(const String& key, const String& builtIn, Environment& env) {
  String progId = LoadIniString(u"Components", key, iniFileBesideModule(env.host), 0, 0, env);
  return progId.empty() ? builtIn : progId;
}

}  // namespace kw

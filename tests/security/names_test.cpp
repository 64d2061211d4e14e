// The machine name from the host becomes part of the log file's name: it can
// name no other folder and no other file, whatever it holds.
#include <gtest/gtest.h>

#include "control/names.h"
#include "system/system.h"

namespace kw {
namespace {

TEST(LogFileName, MachineNameStaysInsideItsFileName) {
  const String folder = u"C:\\Program Files\\KW logs";
  const String hostile[] = {
      u"..",
      u"..\\..\\Windows\\System32\\evil",
      u"../../etc/passwd",
      u"M1\" & calc & \"",
      u"a b  c",
      u"C:evil",
      u"\\\\server\\share\\x",
      u"x\r\ny\tz",
      u"M1|more<in>out*?",
      u"",
  };
  for (const String& mb : hostile) {
    const String name = logFileName(folder, u"OCR", mb, 3);
    SCOPED_TRACE(utf8(name));
    ASSERT_EQ(name.rfind(folder + u"\\OCR-", 0), 0u);
    ASSERT_GE(name.size(), folder.size() + 1 + 6);
    EXPECT_EQ(name.substr(name.size() - 6), u"_3.log");
    const String file = name.substr(folder.size() + 1);
    for (char16_t c : file) {
      EXPECT_EQ(String(u"\\/:*?\"<>|").find(c), String::npos) << "character " << static_cast<int>(c);
      EXPECT_GE(c, 0x20);
    }
    // On the system the same name is one file in the same folder.
    const auto real = os::fsPath(os::nativePath(name));
    EXPECT_EQ(real.parent_path(), os::fsPath(os::nativePath(folder)));
    EXPECT_EQ(real.filename(), os::fsPath(utf8(file)));
  }
}

TEST(LogFileName, PlainNamesAreKept) {
  EXPECT_EQ(logFileName(u"L", u"OCR", u"Pack line 2", -2), u"L\\OCR-Pack line 2_-2.log");
  EXPECT_EQ(logFileName(u"L", u"OCR", u"M\u00e4schine.1", 1), u"L\\OCR-M\u00e4schine.1_1.log");
}

}  // namespace
}  // namespace kw

// Section Components of the INI file beside the library: the ProgID of an
// outside class as the plant names it, the built-in one when it does not.
#include "support/components.h"

#include <gtest/gtest.h>

#include "tests/support/ini_fixture.h"

namespace kw {
namespace {

using testing::IniTest;

// One row of the table below. The label becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct ComponentCase {
  const char* label;
  const char* file;  // KW_OCR.ini beside the library; null: no file
  const char16_t* expected;
};

class Components : public IniTest, public ::testing::WithParamInterface<ComponentCase> {};

// Each row gets its own folder from the fixture, so no row sees another's INI file. With a null
// file nothing is written and the built-in name must come back. The last two expectations require
// that falling back stays silent: no message box and no error report.
TEST_P(Components, GiveTheNamedProgIdOrTheBuiltInOne) {
  if (GetParam().file) put("KW_OCR.ini", GetParam().file);
  EXPECT_EQ(LoadComponentProgId(u"Server", u"VSXServerLib.VSXServer", env), GetParam().expected);
  EXPECT_TRUE(host.messageBoxes().empty());
  EXPECT_TRUE(errors.reports.empty());
}

// The first six rows fall back to the built-in name: a key in another section does not count, and
// an empty or blank value is treated like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Table, Components,
    ::testing::Values(
        ComponentCase{"NoFile", nullptr, u"VSXServerLib.VSXServer"},
        ComponentCase{"NoSection", "[General]\r\nLogfileSize=300\r\n", u"VSXServerLib.VSXServer"},
        ComponentCase{"OnlyInGeneral", "[General]\r\nServer=Plant.Server\r\n", u"VSXServerLib.VSXServer"},
        ComponentCase{"OtherKeyOnly", "[Components]\r\nStation=Plant.Station\r\n", u"VSXServerLib.VSXServer"},
        ComponentCase{"Empty", "[Components]\r\nServer=\r\n", u"VSXServerLib.VSXServer"},
        ComponentCase{"Blanks", "[Components]\r\nServer=   \r\n", u"VSXServerLib.VSXServer"},
        ComponentCase{"Named", "[Components]\r\nServer=Plant.Server\r\n", u"Plant.Server"},
        ComponentCase{"BlanksAround", "[Components]\r\nServer =  Plant.Server  \r\n", u"Plant.Server"},
        ComponentCase{"SectionAndKeyInOtherCase", "[components]\r\nSERVER=Plant.Server\r\n", u"Plant.Server"}),
    [](const ::testing::TestParamInfo<ComponentCase>& info) { return info.param.label; });

TEST_F(IniTest, ComponentsAreReadAnewForEveryObject) {
  put("KW_OCR.ini", "[Components]\r\nDataAccess=Plant.A\r\n");
  EXPECT_EQ(LoadComponentProgId(u"DataAccess", u"VSXServerLib.VSXDataAccess", env), u"Plant.A");
  // The second put replaces the whole file, so a value remembered from the first call would show
  // up as Plant.A.
  put("KW_OCR.ini", "[Components]\r\nDataAccess=Plant.B\r\n");
  EXPECT_EQ(LoadComponentProgId(u"DataAccess", u"VSXServerLib.VSXDataAccess", env), u"Plant.B");
}

}  // namespace
}  // namespace kw

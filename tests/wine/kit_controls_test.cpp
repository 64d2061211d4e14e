// The language kit's controls on the control's surface: the five labels are
// windows of the kit's module at their places, show the header, the
// captions and the message lines through the kit's own members, follow a
// language change, and a failing kit call is reported and skipped; a kit
// control that cannot be had is said once (log and report, by key, ProgID
// and reason) and its label drawn by the control; a selector that cannot be
// created is reported by name; the labels never take the focus; the
// container's UserMode reaches them; nothing of them outlives the control.
//
// Arguments: --selector PROGID --kit-dll NAME (the other set: PlantTexts.HmiLangSelect
// and HmiLanguageAlt.dll, with [Components] naming its classes).
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <cmath>
#include <string>
#include <vector>

#include "check.h"
#include "dispatch.h"
#include "files.h"
#include "surface/control_ids.h"
#include "testhost/ole_container.h"

using kwtest::format;
using kwtest::narrow;
using kwtest::OleContainer;
using kwtest::windowText;
using Microsoft::WRL::ComPtr;

namespace {

// Shared by the whole program: check returns the condition it was given, so callers can stop on a
// failure, and wmain ends with its exit code.
kwtest::Checks checks;

// One label as the container should show it. sitedLabels turns the twips into pixels for the
// screen's resolution before comparing.
struct LabelPlace {
  int id;
  const char* name;
  int left, top, width, height;  // twips
};
// The places fit together: KommText runs from 3465 to 3465 + 7725 = 11190, where the header's 45 +
// 11145 also ends, and the row at 435 is 330 high, so the next begins at 765. A label added here
// also changes the count of five that sitedLabels expects and the five digits in designTime.
const LabelPlace kLabels[] = {
    {kw::win::ids::kUeberschrift, "Ueberschrift", 45, 45, 11145, 390},
    {kw::win::ids::kKommBeschriftung, "KommBeschriftung", 330, 435, 3075, 330},
    {kw::win::ids::kKommText, "KommText", 3465, 435, 7725, 330},
    {kw::win::ids::kFehlerBeschriftung, "FehlerBeschriftung", 330, 765, 3075, 330},
    {kw::win::ids::kFehlerText, "FehlerText", 3465, 765, 7725, 330},
};

// The folder and file paths are filled in by wmain before the first test runs; the tests only read
// them.
std::wstring bin;
std::wstring ini;
std::wstring logFile;
std::wstring reportFile;
// Defaults for the usual set, replaced by the arguments. The part before the dot also gives wmain
// the label's ProgID.
std::wstring selectorProgId = L"HmiLanguageLib.HmiLangSelect";
std::wstring kitDll = L"HmiLanguage.dll";
// The tests change the language and plan failures here and expect the control, which has a
// selector of its own, to feel them. Released in wmain before OLE is shut down.
ComPtr<IDispatch> kit;  // a selector of the test's own: the kit's texts, language and planned failures

// Counts without overlap, as the search moves on by the length of what; for that reason what must
// not be empty.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Gives an empty string when the call fails. Callers that look for the text at the start of a line
// must rule that out, because an empty text begins every line.
std::wstring kitText(const wchar_t* key) {
  BSTR k = SysAllocString(key);
  VARIANT arg;
  VariantInit(&arg);
  // The key goes by reference: the VARIANT only points at k, so the string is freed through k
  // after the call and arg needs no clearing.
  arg.vt = VT_BYREF | VT_BSTR;
  arg.pbstrVal = &k;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = kwtest::invokeByName(kit.Get(), L"GetText", DISPATCH_METHOD, {arg}, &result);
  SysFreeString(k);
  std::wstring text;
  // The result is converted in place, so the one VariantClear below frees whatever it then holds.
  // A null BSTR counts as an empty text.
  if (SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR)) && result.bstrVal)
    text = result.bstrVal;
  VariantClear(&result);
  return text;
}

// An entry of [Components] as the script left it, and back to that.
std::wstring component(const wchar_t* key) {
  wchar_t value[256] = {};
  GetPrivateProfileStringW(L"Components", key, L"", value, 256, ini.c_str());
  return value;
}
void restoreComponent(const wchar_t* key, const std::wstring& value) {
  // A null value deletes the key, so an entry that was missing before the test is missing again
  // afterwards and not left as an empty one.
  WritePrivateProfileStringW(L"Components", key, value.empty() ? nullptr : value.c_str(), ini.c_str());
}

void setLanguage(LONG language) {
  HRESULT hr = kwtest::putByName(kit.Get(), L"CurrentLanguage", {kwtest::i4(language)});
  checks.check(SUCCEEDED(hr), format("the kit's language is set to %ld", language), format("0x%08lx", hr));
}

// Plans failures of one kit operation by name. sitedLabels asks for a single one; labelsNotHad
// passes -1 and ends it with simHeal.
void simFail(const wchar_t* operation, LONG times) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(operation);
  HRESULT hr = kwtest::invokeByName(kit.Get(), L"SimFail", DISPATCH_METHOD, {name, kwtest::i4(times)});
  VariantClear(&name);
  checks.check(SUCCEEDED(hr), "SimFail(" + narrow(operation) + ")", format("0x%08lx", hr));
}

// Ends a failure planned with -1; without it the next entry of ways would meet this one's failure
// as well as its own.
void simHeal(const wchar_t* operation) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(operation);
  kwtest::invokeByName(kit.Get(), L"SimHeal", DISPATCH_METHOD, {name});
  VariantClear(&name);
}

// Answers -1 when the count cannot be read, which matches neither the 5 nor the 0 that the tests
// expect.
long liveLabels() {
  VARIANT count;
  VariantInit(&count);
  if (FAILED(kwtest::getByName(kit.Get(), L"SimLiveLabels", &count))) return -1;
  return count.lVal;
}

// Stays empty for a null window, so a label that does not exist cannot pass for one of an expected
// class.
std::wstring className(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The values show up elsewhere: station Pack and number 7 make the header's "Pack_OCR_7" and the
// log's name OCR-Pack_7.log, so they must change together with title and logFile.
bool init(OleContainer& c) {
  short number = 7, current = 1;
  BSTR name = SysAllocString(L"Pack");
  HRESULT hr = kwtest::callInit(c.dispatch(), number, current, name);
  SysFreeString(name);
  return checks.check(SUCCEEDED(hr), "Init(7, 1, \"Pack\")", format("0x%08lx", hr));
}

HWND label(OleContainer& c, int id) { return GetDlgItem(c.controlWindow(), id); }

// Asks the kit at each call, so the result is in the language set at that moment; a text to
// compare across a language change has to be saved first.
std::wstring title() { return L"Pack_OCR_7 - " + kitText(L"@OCR.0"); }

// The communication line in the kit's present language: one of the cycle's texts begins it.
bool lineInKitLanguage(HWND window) {
  // Read once, so that all four texts are compared with the same state of a line that the cycle
  // keeps rewriting.
  const std::wstring line = windowText(window);
  for (const wchar_t* key : {L"@Koppelwerk.System.11", L"@Koppelwerk.System.12", L"@Koppelwerk.System.13",
                             L"@Koppelwerk.System.14"}) {
    const std::wstring text = kitText(key);
    // An empty text is passed over, since it would count as the beginning of any line.
    if (!text.empty() && line.rfind(text, 0) == 0) return true;
  }
  return false;
}

// Called before a control is created, so that the counts of log entries and reports start from
// nothing.
void freshFiles() {
  DeleteFileW(logFile.c_str());
  DeleteFileW(reportFile.c_str());
}

// One control goes through all the steps in order, and each builds on the last: the language runs
// 1, 2, 1, 2, and the report file grows throughout, so later counts must allow for earlier
// reports.
void sitedLabels() {
  freshFiles();
  setLanguage(1);
  OleContainer c;
  HRESULT hr = c.create(L"KW_OCR.OCR", {});
  if (!checks.check(SUCCEEDED(hr) && c.controlWindow(), "the container creates the control", format("0x%08lx", hr)))
    return;
  if (!init(c)) return;
  c.pumpFor(300);

  // Null if the library is not loaded. The check below tests module and window too, or two nulls
  // would agree and a missing label would pass.
  HMODULE module = GetModuleHandleW(kitDll.c_str());
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  for (const LabelPlace& l : kLabels) {
    HWND window = label(c, l.id);
    auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    checks.check(window && module && instance == module, std::string(l.name) + " is a window of the kit's module",
                 narrow(className(window)));
    RECT r{};
    GetWindowRect(window, &r);
    // Given two points, the call maps the rectangle's two corners from the screen to the control's
    // window, where the expected places are measured.
    MapWindowPoints(nullptr, c.controlWindow(), reinterpret_cast<POINT*>(&r), 2);
    // 1440 twips make an inch: at 96 dpi a pixel is 15 twips, so KommText's left of 3465 becomes
    // 231.
    auto px = [dpi](int twips) { return static_cast<LONG>(std::lround(twips * dpi / 1440.0)); };
    // The right and bottom edges are rounded from the sum, not from a rounded size. At 120 dpi
    // FehlerText's bottom is 1095 twips, 91.25, so 91; its top of 64 plus a height rounded to 28
    // would give 92.
    const LONG left = px(l.left), top = px(l.top), right = px(l.left + l.width), bottom = px(l.top + l.height);
    checks.check(r.left == left && r.top == top && r.right == right && r.bottom == bottom,
                 format("%s is at its place at %d dpi", l.name, dpi),
                 format("%ld,%ld-%ld,%ld for %ld,%ld-%ld,%ld", r.left, r.top, r.right, r.bottom, left, top, right,
                        bottom));
  }
  checks.check(windowText(label(c, kw::win::ids::kUeberschrift)) == title(),
               "the header is the station and the kit's title, through member 28",
               narrow(windowText(label(c, kw::win::ids::kUeberschrift))));
  const std::wstring waiting = kitText(L"@Koppelwerk.System.11");
  checks.check(!waiting.empty() && windowText(label(c, kw::win::ids::kKommText)).rfind(waiting, 0) == 0,
               "KommText shows the communication line through TextOff",
               narrow(windowText(label(c, kw::win::ids::kKommText))));
  // The test that caption1 is not empty matters: without it a failed GetText and a blank label
  // would agree.
  const std::wstring caption1 = kitText(L"@Koppelwerk.System.1"), caption2 = kitText(L"@Koppelwerk.System.2");
  checks.check(windowText(label(c, kw::win::ids::kKommBeschriftung)) == caption1 &&
                   windowText(label(c, kw::win::ids::kFehlerBeschriftung)) == caption2 && !caption1.empty(),
               "the kit translates the captions' keys itself",
               narrow(windowText(label(c, kw::win::ids::kKommBeschriftung))));

  // Another language: the kit re-translates the captions, the control the header and the lines.
  setLanguage(2);
  const std::wstring english1 = kitText(L"@Koppelwerk.System.1");
  const std::wstring englishWaiting = kitText(L"@Koppelwerk.System.11");
  // If both languages had the same texts, the wait below could succeed with nothing having
  // followed.
  checks.check(english1 != caption1 && englishWaiting != waiting, "the kit has other texts in language 2");
  // All four must hold in the same look, and the kit's texts are asked for again each time, so a
  // mix of both languages does not pass.
  bool followed = c.pumpUntil(
      [&] {
        return windowText(label(c, kw::win::ids::kKommBeschriftung)) == english1 &&
               windowText(label(c, kw::win::ids::kFehlerBeschriftung)) == kitText(L"@Koppelwerk.System.2") &&
               windowText(label(c, kw::win::ids::kUeberschrift)) == title() &&
               lineInKitLanguage(label(c, kw::win::ids::kKommText));
      },
      5000);
  checks.check(followed, "after a language change the captions, the header and the line follow",
               narrow(windowText(label(c, kw::win::ids::kKommBeschriftung)) + L" / " +
                      windowText(label(c, kw::win::ids::kKommText))));

  // Each failing kit call is reported and skipped; the cycle goes on.
  simFail(L"TextOff-put", 1);
  // The text before the failing pass. The later check needs only a line that differs from it, so
  // it relies on the cycle changing the line's wording.
  std::wstring before = windowText(label(c, kw::win::ids::kKommText));
  c.pumpUntil([&] { return occurrences(kwtest::readFile(reportFile), "TextOff-put") > 0; }, 5000);
  std::string reports = kwtest::readFile(reportFile);
  checks.check(occurrences(reports, "TextOff-put failed") == 1 && reports.find("Anzeigen") != std::string::npos,
               "a failing TextOff is reported at the display", reports.substr(0, 300));
  checks.check(c.pumpUntil([&] { return windowText(label(c, kw::win::ids::kKommText)) != before; }, 5000),
               "the next pass writes the line again", narrow(windowText(label(c, kw::win::ids::kKommText))));

  // Planned before the language change, whose rewriting of the header is to meet it. "TextOff-put
  // failed" does not contain "Text-put failed", so the earlier report does not disturb the count.
  simFail(L"Text-put", 1);
  std::wstring header = windowText(label(c, kw::win::ids::kUeberschrift));
  setLanguage(1);
  c.pumpFor(200);
  reports = kwtest::readFile(reportFile);
  checks.check(occurrences(reports, "Text-put failed") == 1 &&
                   reports.find("OCR.HmiLanguage_LanguageChange") != std::string::npos,
               "a failing member 28 is reported at the language change", reports.substr(0, 400));
  // Compared with the saved string and not with title(), which would by now give the header in
  // language 1.
  checks.check(windowText(label(c, kw::win::ids::kUeberschrift)) == header, "the header stays as it was",
               narrow(windowText(label(c, kw::win::ids::kUeberschrift))));
  checks.check(c.pumpUntil([&] { return lineInKitLanguage(label(c, kw::win::ids::kKommText)); }, 5000),
               "and the lines are still rendered in the new language",
               narrow(windowText(label(c, kw::win::ids::kKommText))));

  // Member 34 is the kit's GetText operation: its next call is the header's.
  simFail(L"GetText", 1);
  // No kitText may come between planning the failure and the language change: it calls GetText too
  // and could use up the one failure meant for the header. The count is relative because the file
  // still holds the earlier reports.
  const int reportsBefore = occurrences(kwtest::readFile(reportFile), "\r\n");
  setLanguage(2);
  c.pumpFor(200);
  reports = kwtest::readFile(reportFile);
  checks.check(occurrences(reports, "\r\n") == reportsBefore + 1 &&
                   reports.rfind("OCR.HmiLanguage_LanguageChange") > reports.rfind("Text-put"),
               "a failing member 34 of the selector is reported once at the language change", reports.substr(0, 600));
  checks.check(windowText(label(c, kw::win::ids::kUeberschrift)) == header, "the header keeps its text",
               narrow(windowText(label(c, kw::win::ids::kUeberschrift))));
  checks.check(
      c.pumpUntil([&] { return lineInKitLanguage(label(c, kw::win::ids::kKommText)); }, 5000),
      "and the lines go on into the other language", narrow(windowText(label(c, kw::win::ids::kKommText))));

  // The labels take no focus.
  for (const LabelPlace& l : kLabels) {
    HWND window = label(c, l.id);
    SetFocus(window);
    // Gives the control a chance to pass the focus on; the check asks only that the label has not
    // kept it.
    c.pumpFor(20);
    checks.check(GetFocus() != window, std::string(l.name) + "'s window does not keep the focus");
  }
  checks.check(liveLabels() == 5, "the control holds five labels of the kit", format("%ld", liveLabels()));
  // Terminate, then close, then a short run of the message loop, and only then the count, so that
  // teardown is finished when the labels are counted.
  kwtest::callTerminate(c.dispatch());
  c.close();
  c.pumpFor(50);
  checks.check(liveLabels() == 0, "after the control is gone no label of the kit is left", format("%ld", liveLabels()));
  // The language outlasts this control, so it is put back for the tests that follow.
  setLanguage(1);
}

// One way of not having the label class: [Components] IndexLabel, or a planned failure.
struct Unavailable {
  const char* what;
  const wchar_t* progId;   // null: the kit's own
  const wchar_t* planned;  // the kit's planned failure, or null
  const char* step;        // the beginning of the report's description
};

// Arranges one failure, runs a control under it and undoes it. There is no early return: the saved
// entry and the planned failure must be put back even when a check fails, or the next test would
// inherit them.
void labelsNotHad(const Unavailable& u, const std::wstring& usualLabel) {
  checks.note(std::string("the labels cannot be had: ") + u.what);
  freshFiles();
  const std::wstring saved = component(L"IndexLabel");
  if (u.progId) WritePrivateProfileStringW(L"Components", L"IndexLabel", u.progId, ini.c_str());
  if (u.planned) simFail(u.planned, -1);
  // The ProgID expected in the messages: the one written to the file, or the kit's own label when
  // the failure is planned in the kit.
  const std::wstring progId = u.progId ? u.progId : usualLabel;
  {
    // The block ends the container's life before the failure is lifted and the kit's labels are
    // counted.
    OleContainer c;
    HRESULT hr = c.create(L"KW_OCR.OCR", {});
    if (checks.check(SUCCEEDED(hr) && c.controlWindow(), "the control is created all the same", format("0x%08lx", hr)) &&
        init(c)) {
      c.pumpFor(300);
      bool own = true;
      for (const LabelPlace& l : kLabels) own = own && className(label(c, l.id)) == L"KW_OCR_Label";
      checks.check(own, "the control draws the five labels itself",
                   narrow(className(label(c, kw::win::ids::kUeberschrift))));
      checks.check(windowText(label(c, kw::win::ids::kUeberschrift)) == title() &&
                       windowText(label(c, kw::win::ids::kKommBeschriftung)) == kitText(L"@Koppelwerk.System.1"),
                   "with the header and the captions", narrow(windowText(label(c, kw::win::ids::kUeberschrift))));
      std::wstring line = windowText(label(c, kw::win::ids::kKommText));
      checks.check(c.pumpUntil([&] { return windowText(label(c, kw::win::ids::kKommText)) != line; }, 5000),
                   "and the cycle goes on with its lines", narrow(line));
      // For the first of the ways this reads: cannot create 'KwTest.NoSuchLabel' ([Components]
      // IndexLabel).
      const std::string named = std::string(u.step) + " '" + narrow(progId) + "' ([Components] IndexLabel)";
      const std::string log = kwtest::readFile(logFile);
      const std::string reports = kwtest::readFile(reportFile);
      checks.check(occurrences(log, named) == 1, "the log says it once for the five labels: " + named,
                   format("%d times", occurrences(log, named)));
      // Exactly one line end in the whole file means that nothing else was reported either,
      // neither per label nor by the running cycle.
      checks.check(occurrences(reports, named) == 1 && occurrences(reports, "\r\n") == 1 &&
                       reports.find("UserControl_") != std::string::npos,
                   "one report names the key, the ProgID and the reason", reports.substr(0, 300));
      kwtest::callTerminate(c.dispatch());
    }
    c.close();
  }
  if (u.planned) simHeal(u.planned);
  restoreComponent(L"IndexLabel", saved);
  checks.check(liveLabels() == 0, "no label of the kit is left", format("%ld", liveLabels()));
}

// The kit's answer has a digit for each label, 0 at design time and 1 when running. "?" stands for
// an answer that could not be read and matches neither expected string.
std::wstring userModes() {
  VARIANT modes;
  VariantInit(&modes);
  std::wstring text = L"?";
  if (SUCCEEDED(kwtest::getByName(kit.Get(), L"SimLabelUserModes", &modes)) && modes.vt == VT_BSTR)
    text = modes.bstrVal ? modes.bstrVal : L"";
  VariantClear(&modes);
  return text;
}

// The container's UserMode reaches the kit's labels, and so do its changes.
void designTime() {
  OleContainer::Options options;
  // Set before the control is created, so the first check covers what the labels are told at the
  // start; setUserMode below covers changes on the living control.
  options.userMode = false;
  OleContainer c;
  HRESULT hr = c.create(L"KW_OCR.OCR", options);
  if (!checks.check(SUCCEEDED(hr) && c.controlWindow(), "the control is created at design time", format("0x%08lx", hr)))
    return;
  checks.check(userModes() == L"00000", "the five labels are told they are at design time", narrow(userModes()));
  // A click on a label is the control's window's, which selects the control in a designer.
  for (const LabelPlace& l : kLabels) {
    HWND window = label(c, l.id);
    RECT r{};
    GetWindowRect(window, &r);
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Works in screen coordinates, as GetWindowRect does, and finds whatever is on top there, so
    // the container must be visible and not covered by another window.
    HWND hit = WindowFromPoint(middle);
    checks.check(window && hit == c.controlWindow(), std::string("a click on ") + l.name + " reaches the control's window",
                 narrow(className(hit)));
  }
  c.setUserMode(true);
  checks.check(userModes() == L"11111", "and that they run when the container runs", narrow(userModes()));
  c.setUserMode(false);
  checks.check(userModes() == L"00000", "and back at design time", narrow(userModes()));
  c.close();
}

// Unlike a missing label, a missing selector is reported at Init, so the control must be created
// and then initialised while the false name is in the file.
void selectorNotHad() {
  freshFiles();
  const std::wstring saved = component(L"LanguageSelector");
  WritePrivateProfileStringW(L"Components", L"LanguageSelector", L"KwTest.NoSuchSelector", ini.c_str());
  {
    OleContainer c;
    HRESULT hr = c.create(L"KW_OCR.OCR", {});
    if (checks.check(SUCCEEDED(hr), "the control is created without a selector", format("0x%08lx", hr)) && init(c)) {
      c.pumpFor(300);
      const std::string reports = kwtest::readFile(reportFile);
      checks.check(reports.find("cannot create 'KwTest.NoSuchSelector' ([Components] LanguageSelector)") !=
                           std::string::npos &&
                       reports.find("OCR.InitLet") != std::string::npos,
                   "the selector's failed creation is reported by name at Init", reports.substr(0, 300));
      // Error 91 is Visual Basic's "Object variable or With block variable not set": it would hide
      // the real cause behind the use of an empty reference.
      checks.check(reports.find("Object variable") == std::string::npos, "and not as error 91",
                   reports.substr(0, 300));
      kwtest::callTerminate(c.dispatch());
    }
    c.close();
  }
  restoreComponent(L"LanguageSelector", saved);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Options come in pairs. A last one without a value is ignored, and an unknown one is skipped
  // along with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring option = argv[i];
    if (option == L"--selector") selectorProgId = argv[i + 1];
    if (option == L"--kit-dll") kitDll = argv[i + 1];
  }
  // "HmiLanguageLib.HmiLangSelect" gives "HmiLanguageLib.HmiIndex", and "PlantTexts.HmiLangSelect"
  // gives "PlantTexts.HmiIndex".
  const std::wstring usualLabel = selectorProgId.substr(0, selectorProgId.find(L'.')) + L".HmiIndex";
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  bin = kwtest::programFolder();
  ini = bin + L"\\KW_OCR.ini";
  logFile = bin + L"\\OCR-Pack_7.log";
  reportFile = bin + L"\\ErrMessage.log";
  // Written before any control exists, so that the log goes to the folder where logFile is read.
  WritePrivateProfileStringW(L"General", L"LogfilePath", bin.c_str(), ini.c_str());
  kit = kwtest::createByName(selectorProgId.c_str());
  // Every test needs this selector, so without it they are all skipped; the clean-up below still
  // runs.
  if (checks.check(kit != nullptr, "the test's own selector is created: " + narrow(selectorProgId))) {
    sitedLabels();
    // The first way works through the [Components] entry, the others through a failure planned in
    // the kit. The last field must match the words that begin the control's message.
    const Unavailable ways[] = {
        {"its class is not registered", L"KwTest.NoSuchLabel", nullptr, "cannot create"},
        {"its creation fails (no licence)", nullptr, L"create", "cannot create"},
        {"its siting fails", nullptr, L"SetClientSite", "cannot site"},
        {"its activation fails", nullptr, L"DoVerb", "cannot activate"},
    };
    for (const Unavailable& u : ways) labelsNotHad(u, usualLabel);
    selectorNotHad();
    designTime();
  }
  // As a global it would otherwise be released only at program exit, after OleUninitialize, when
  // COM objects may no longer be called.
  kit.Reset();
  // The null value removes the entry made at the start, so other programs using this file find no
  // trace of it.
  WritePrivateProfileStringW(L"General", L"LogfilePath", nullptr, ini.c_str());
  DeleteFileW(reportFile.c_str());
  OleUninitialize();
  return checks.exitCode();
}

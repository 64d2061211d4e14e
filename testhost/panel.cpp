/*
 * Reads and writes one machine's variables through COM objects that are bound by name and created
 * on first need. setMachine builds the names that the later calls use; until then refresh and the
 * writing calls do nothing. ensureGlobal creates the global object and finds out whether it is
 * simulated, which decides the path readTemplate takes. Exceptions from these calls end in
 * failure_, where a later failure replaces an earlier one and a success does not clear it.
 */
#include "testhost/panel.h"

#include <cstdio>
#include <utility>

#include "com/create.h"
#include "com/errors.h"
#include "com/strings.h"
#include "testhost/ids.h"

namespace kw::testhost {

using win::Arguments;
using win::BoundObject;
using win::fromWide;
using win::wide;

namespace {

const wchar_t kUsualGlobal[] = L"VSXServerLib.VSXGlobal";
const wchar_t kUsualDataAccess[] = L"VSXServerLib.VSXDataAccess";
const wchar_t kUsualErrorMessage[] = L"ErrMessageLib.ErrMessage";

// A value without a text form is shown by its description instead, so one odd value does not count
// as a failed read.
std::wstring show(const Variant& v) {
  try {
    return wide(v.toString());
  } catch (const std::exception&) {
    std::string d = v.describe();
    return std::wstring(d.begin(), d.end());
  }
}

}  // namespace

std::wstring Failure::line() const {
  if (empty()) return {};
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return member + L": " + code + L" " + text;
}

Panel::Panel(std::wstring iniFile) : ini_(std::move(iniFile)) {}

// For number 3 and name "M1" the state variable is "Ch-1.M1_T_OCR<.mM1_ocr_zustand3>" and the
// template "M1_OCR_3\OcrCodeTemplate". Old values are cleared so that they cannot appear under the
// new machine's names.
void Panel::setMachine(std::int16_t number, const std::wstring& name) {
  const std::wstring nr = std::to_wstring(number);
  const std::wstring prefix = L"Ch-1." + name + L"_T_OCR<.m" + name;
  names_[kState] = prefix + L"_ocr_zustand" + nr + L">";
  names_[kSendFlag] = prefix + L"_ocr_send" + nr + L">";
  names_[kReadRequest] = prefix + L"_ocr_read" + nr + L">";
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l)
      names_[kText11 + (b - 1) * 3 + (l - 1)] =
          prefix + L"_ocr_text" + nr + L"_" + std::to_wstring(b) + std::to_wstring(l) + L">";
  templateName_ = name + L"_OCR_" + nr + L"\\OcrCodeTemplate";
  values_ = {};
  blocks_ = {};
  templateVia_.clear();
  hasMachine_ = true;
}

// As the control reads its entries: a missing or empty one gives the usual.
std::wstring Panel::component(const wchar_t* key, const wchar_t* usual, bool* named) const {
  wchar_t buffer[512] = {};
  if (!ini_.empty()) GetPrivateProfileStringW(L"Components", key, L"", buffer, 512, ini_.c_str());
  std::wstring progId = buffer;
  while (!progId.empty() && progId.back() == L' ') progId.pop_back();
  // Tested after trimming, so an entry of spaces alone counts as missing.
  if (named) *named = !progId.empty();
  return progId.empty() ? usual : progId;
}

std::unique_ptr<BoundObject> Panel::create(const wchar_t* key, const wchar_t* usual, const std::wstring& progId) {
  const std::wstring member = std::wstring(L"CreateObject of [Components] ") + key + L" = " + progId +
                              (progId == usual ? L" (the usual one)" : L"");
  try {
    return std::make_unique<BoundObject>(win::createByProgId<IDispatch>(progId.c_str()));
  } catch (const ComError& e) {
    Failure f{win::hresultOf(e.number()), wide(e.description()), member};
    // These two codes get a fixed text that tells an unknown ProgID from a known one whose class
    // is missing.
    if (f.hr == CO_E_CLASSSTRING) f.text = L"the ProgID is not registered";
    if (f.hr == REGDB_E_CLASSNOTREG) f.text = L"the ProgID names a class that is not registered";
    failure_ = std::move(f);
  } catch (const std::exception& e) {
    fail(e, member);
  }
  return nullptr;
}

// A failed creation leaves global_ null, so the next call reads the ini entry again and retries.
// Once created, the object and the simulated_ answer stay for the panel's life.
bool Panel::ensureGlobal() {
  if (global_) return true;
  globalProgId_ = component(L"GlobalObject", kUsualGlobal, &globalNamed_);
  global_ = create(L"GlobalObject", kUsualGlobal, globalProgId_);
  if (!global_) return false;
  try {
    Arguments none;
    // Only the simulated object is expected to answer this member; the value itself is not needed,
    // and an exception here is an answer, not a failure to report.
    global_->value(L"SimStationStatus", none);
    simulated_ = true;
  } catch (const std::exception&) {
    simulated_ = false;
  }
  return true;
}

void Panel::fail(const std::exception& e, const std::wstring& member) {
  // Only a ComError carries a code of its own; other exceptions are noted as E_FAIL.
  if (auto* com = dynamic_cast<const ComError*>(&e)) {
    failure_ = {win::hresultOf(com->number()), wide(com->description()), member};
  } else {
    std::string what = e.what();
    failure_ = {E_FAIL, std::wstring(what.begin(), what.end()), member};
  }
}

void Panel::refresh() {
  if (!hasMachine_ || !ensureGlobal()) return;
  for (int i = 0; i < kPlcVariables; ++i) {
    // One try per variable, so a failing read does not keep the remaining ones, or the template,
    // from being read.
    try {
      Arguments args;
      args.value(fromWide(names_[i]));
      values_[i] = show(global_->value(L"ReadValue", args));
    } catch (const std::exception& e) {
      fail(e, L"ReadValue \"" + names_[i] + L"\"");
    }
  }
  readTemplate();
}

// Each early return leaves blocks_ and templateVia_ as the last successful reading set them.
void Panel::readTemplate() {
  Variant value;
  if (simulated_) {
    try {
      Arguments args;
      args.value(fromWide(templateName_));
      value = global_->value(L"SimServerValue", args);
      templateVia_ = L"SimServerValue";
    } catch (const std::exception& e) {
      fail(e, L"SimServerValue \"" + templateName_ + L"\"");
      return;
    }
  } else {
    if (!access_) {
      auto access = create(L"DataAccess", kUsualDataAccess, component(L"DataAccess", kUsualDataAccess));
      if (!access) return;
      try {
        Arguments none;
        access->call(L"Connect", none);
      } catch (const std::exception& e) {
        fail(e, L"Connect of the data-access object");
        return;
      }
      // Stored only after Connect has succeeded, so a non-null access_ means connected. After a
      // failed Connect the local object is released and the next refresh starts over.
      access_ = std::move(access);
    }
    int timeout = ini_.empty() ? -1 : static_cast<int>(GetPrivateProfileIntW(L"General", L"TimerTimeOut", -1, ini_.c_str()));
    // A missing or negative entry gives 12; zero is passed on.
    if (timeout < 0) timeout = 12;
    try {
      Arguments args;
      args.value(fromWide(templateName_)).value(Variant::i4(timeout));
      value = access_->value(L"ValueWithTimeout", args);
      templateVia_ = L"data-access object";
    } catch (const std::exception& e) {
      fail(e, L"ValueWithTimeout \"" + templateName_ + L"\"");
      return;
    }
  }
  for (int i = 0; i < 2; ++i) {
    try {
      // A value that is no array, or too short for index i, gives an empty block rather than the
      // previous text.
      blocks_[i] = value.isArray() && value.upperBound() >= i ? show(value.element(i)) : L"";
    } catch (const std::exception&) {
      blocks_[i].clear();
    }
  }
}

// Uses global_ unchecked, so ensureGlobal must have returned true. Exceptions pass to the caller,
// which knows what to note.
void Panel::write(int variable, const Variant& value) {
  std::int32_t result = 0;
  Arguments args;
  args.value(fromWide(names_[variable])).refVariant(value).refI4(result);
  global_->call(L"WriteValue", args);
}

void Panel::requestRead() {
  if (!hasMachine_ || !ensureGlobal()) return;
  try {
    write(kReadRequest, Variant::boolean(true));
  } catch (const std::exception& e) {
    fail(e, L"WriteValue \"" + names_[kReadRequest] + L"\"");
  }
}

bool Panel::sendTexts(const std::array<std::wstring, 6>& texts) {
  if (!hasMachine_ || !ensureGlobal()) return false;
  // Declared outside the try so that the handler can name the variable whose write failed.
  int variable = kText11;
  try {
    for (; variable <= kText23; ++variable) write(variable, Variant::str(fromWide(texts[variable - kText11])));
    // Set last: an exception from a text write skips it, so the flag never announces an incomplete
    // set from this call.
    variable = kSendFlag;
    write(kSendFlag, Variant::boolean(true));
    return true;
  } catch (const std::exception& e) {
    fail(e, L"WriteValue \"" + names_[variable] + L"\"");
    return false;
  }
}

bool Panel::makeSimulationReady() {
  if (!hasMachine_ || !ensureGlobal()) return false;
  // Checked before the first write, so a real server is left untouched.
  if (!simulated_) {
    failure_ = {E_NOTIMPL, L"the global object is not the simulated one; nothing was written",
                L"--sim-ready with " + globalProgId_};
    return false;
  }
  try {
    Arguments status;
    status.value(Variant::i4(1));
    global_->put(L"SimStationStatus", status);
    Arguments get;
    get.value(fromWide(templateName_));
    // A template already present is kept; only an empty one gets the two sample blocks.
    if (global_->value(L"SimServerValue", get).isEmpty()) {
      Arguments put;
      put.value(fromWide(templateName_))
          .value(Variant::array({Variant::str(fromWide(ids::kSampleBlock1)), Variant::str(fromWide(ids::kSampleBlock2))}));
      global_->put(L"SimServerValue", put);
    }
    return true;
  } catch (const std::exception& e) {
    fail(e, L"--sim-ready on " + globalProgId_);
    return false;
  }
}

std::optional<long> Panel::liveObjects(const wchar_t* kind) {
  // Does not create the global object, so asking for a count before its first use gives none.
  if (!simulated_ || !global_) return std::nullopt;
  try {
    Arguments args;
    args.value(fromWide(kind));
    return global_->value(L"SimLiveObjects", args).toI4();
  } catch (const std::exception& e) {
    fail(e, std::wstring(L"SimLiveObjects \"") + kind + L"\"");
    return std::nullopt;
  }
}

std::optional<long> Panel::errorReports() {
  if (!errorsTried_) {
    // Once: a component that is not there is the control's concern, not a
    // failure of this panel.
    errorsTried_ = true;
    errorProgId_ = component(L"ErrorMessage", kUsualErrorMessage);
    try {
      errors_ = std::make_unique<BoundObject>(win::createByProgId<IDispatch>(errorProgId_.c_str()));
      Arguments none;
      // Trial call: a component that can be created but does not answer this member is dropped,
      // and later calls return none without trying again.
      errors_->value(L"SimReportCount", none);
    } catch (const std::exception&) {
      errors_.reset();
    }
  }
  if (!errors_) return std::nullopt;
  try {
    Arguments none;
    return errors_->value(L"SimReportCount", none).toI4();
  } catch (const std::exception& e) {
    fail(e, L"SimReportCount of " + errorProgId_);
    return std::nullopt;
  }
}

}  // namespace kw::testhost

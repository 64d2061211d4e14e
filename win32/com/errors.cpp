/*
 * Translates between HRESULTs and the numbers ComError carries. For failed outgoing calls,
 * throwFailure and throwException gather a description and source and throw. In the other
 * direction, failureResult turns the exception in flight into an HRESULT and leaves its text as
 * the thread's error object.
 */
#include "com/errors.h"

#include <new>

#include "com/strings.h"

namespace kw::win {

std::int32_t errorNumber(HRESULT hr) {
  // 0x800A01B6 becomes 438, while 0x80004005 stays whole as -2147467259.
  if (HRESULT_SEVERITY(hr) == SEVERITY_ERROR && HRESULT_FACILITY(hr) == FACILITY_CONTROL) return HRESULT_CODE(hr);
  return static_cast<std::int32_t>(hr);
}

// The result is a failure code for every input: 438 gives 0x800A01B6, a negative number is taken
// as an HRESULT, and zero or anything above 65535 becomes E_FAIL.
HRESULT hresultOf(std::int32_t number) {
  if (number > 0 && number <= 0xFFFF) return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number);
  if (number < 0) return static_cast<HRESULT>(number);
  return E_FAIL;
}

namespace {

String systemText(HRESULT hr) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  String text;
  if (buffer) {
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' '))
      --length;
    text = fromWide(buffer, length);
    LocalFree(buffer);
  }
  // Also covers a code the system has no message for, so the text is never empty.
  if (text.empty()) {
    wchar_t number[32];
    wsprintfW(number, L"HRESULT 0x%08lX", static_cast<unsigned long>(hr));
    text = fromWide(number);
  }
  return text;
}

// A thread's error object may stem from some other call; it counts only if the object vouches for
// this interface.
bool objectOffersErrorInfo(IUnknown* object, REFIID iid) {
  if (!object) return false;
  ISupportErrorInfo* support = nullptr;
  if (FAILED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) return false;
  bool offers = support->InterfaceSupportsErrorInfo(iid) == S_OK;
  support->Release();
  return offers;
}

}  // namespace

void throwFailure(HRESULT hr, IUnknown* object, REFIID iid) {
  String description;
  String source;
  // Taken in any case, so that a stale one never answers for a later call.
  IErrorInfo* info = nullptr;
  // S_FALSE, meaning no error object, is a success code, hence the comparison with S_OK.
  if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
  if (info && objectOffersErrorInfo(object, iid)) {
    Bstr text;
    if (SUCCEEDED(info->GetDescription(text.out()))) description = text.text();
    if (SUCCEEDED(info->GetSource(text.out()))) source = text.text();
  }
  if (info) info->Release();
  if (description.empty()) description = systemText(hr);
  throw ComError(errorNumber(hr), std::move(description), std::move(source));
}

void throwException(EXCEPINFO& info) {
  // Must run before the fields are read, since the callee may have put off filling them.
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  // The callee reports through either scode or wCode; a wCode is already a plain number.
  std::int32_t number = info.scode ? errorNumber(info.scode) : info.wCode;
  String description = fromBstr(info.bstrDescription);
  String source = fromBstr(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrHelpFile);
  // Leaves no pointers to the freed strings in the caller's structure.
  info = EXCEPINFO{};
  if (description.empty()) description = systemText(hresultOf(number));
  throw ComError(number, std::move(description), std::move(source));
}

HRESULT failureResult(REFIID iid) noexcept {
  HRESULT hr = E_UNEXPECTED;
  String description;
  String source;
  try {
    // Rethrows to learn the type, so there must be a current exception; without one the program
    // terminates.
    throw;
  } catch (const ComError& e) {
    hr = hresultOf(e.number());
    description = e.description();
    source = e.source();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
  ICreateErrorInfo* create = nullptr;
  // If no error object can be made, the HRESULT is still returned, just without its text.
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    std::wstring d = wide(description);
    std::wstring s = wide(source);
    create->SetGUID(iid);
    create->SetDescription(d.data());
    create->SetSource(s.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return hr;
}

}  // namespace kw::win

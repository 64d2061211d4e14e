#pragma once
// COM failures and the control's ComError, both ways. The classic run-time
// errors travel as FACILITY_CONTROL HRESULTs (0x800A0000 plus the number),
// as the script engines and the classic runtime raise them, and come back
// as their number; any other failure keeps its HRESULT as the number.
#include <windows.h>
#include <cguid.h>
#include <oaidl.h>

#include <cstdint>

#include "outside/com_error.h"

namespace kw::win {

std::int32_t errorNumber(HRESULT hr);
HRESULT hresultOf(std::int32_t number);

// Throws ComError for a failed call on object's interface iid. The
// description and source come from the object's IErrorInfo when it offers
// one, else from the system's text for the HRESULT.
[[noreturn]] void throwFailure(HRESULT hr, IUnknown* object = nullptr, REFIID iid = IID_NULL);
inline void check(HRESULT hr, IUnknown* object = nullptr, REFIID iid = IID_NULL) {
  if (FAILED(hr)) throwFailure(hr, object, iid);
}
// The exception that IDispatch::Invoke reported; frees its strings.
[[noreturn]] void throwException(EXCEPINFO& info);

// For our own servers, inside a catch block: the HRESULT of the exception in
// flight, with its description and source set as the thread's IErrorInfo.
HRESULT failureResult(REFIID iid) noexcept;

// Runs one COM method body: no exception may leave a COM method.
template <class F>
HRESULT comMethod(REFIID iid, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failureResult(iid);
  }
}

}  // namespace kw::win

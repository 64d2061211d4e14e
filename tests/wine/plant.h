#pragma once
// The simulated variable server as the Wine test programs watch and drive
// it: through its global object, by member name, so that any set of
// stand-ins serves.
#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>

#include "dispatch.h"

namespace kwtest {

// The simulated server's view, through its global object, by member name.
class Plant {
 public:
  bool open(const wchar_t* progId) {
    global_ = createByName(progId);
    return global_ != nullptr;
  }
  // The value of a PLC variable as a 16-bit integer; -32768 when it has none.
  short plcI2(const std::wstring& name) {
    VARIANT v = plc(name);
    VARIANT i;
    VariantInit(&i);
    short result = -32768;
    if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&i, &v, 0, VT_I2))) result = i.iVal;
    VariantClear(&v);
    return result;
  }
  std::wstring plcText(const std::wstring& name) {
    VARIANT v = plc(name);
    std::wstring text = v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : (v.vt == VT_EMPTY ? L"<empty>" : L"<not text>");
    VariantClear(&v);
    return text;
  }
  VARIANT plc(const std::wstring& name) {
    VARIANT v;
    VariantInit(&v);
    getByName(global_.Get(), L"SimPlcValue", &v, {Text(name)});
    return v;
  }
  void setPlc(const std::wstring& name, VARIANT value) {
    putByName(global_.Get(), L"SimPlcValue", {Text(name), value});
  }
  void setPlcI2(const std::wstring& name, short value) { setPlc(name, i2(value)); }
  void setPlcText(const std::wstring& name, const std::wstring& text) { setPlc(name, Text(text)); }
  void setStationStatus(long status) { putByName(global_.Get(), L"SimStationStatus", {i4(status)}); }
  // The next `times` calls of a server operation fail; healing ends that.
  void fail(const wchar_t* operation, long times) {
    Text name(operation);
    invokeByName(global_.Get(), L"SimFail", DISPATCH_METHOD, {name, i4(times)});
  }
  void heal(const wchar_t* operation) {
    Text name(operation);
    invokeByName(global_.Get(), L"SimHeal", DISPATCH_METHOD, {name});
  }
  // A template of two text blocks as the server holds it.
  void setTemplate(const std::wstring& name, const std::wstring& block1, const std::wstring& block2) {
    SAFEARRAYBOUND bound{2, 0};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
    const std::wstring* blocks[] = {&block1, &block2};
    for (LONG i = 0; i < 2; ++i) {
      Text element(*blocks[i]);
      VARIANT e = element;
      SafeArrayPutElement(array, &i, &e);
    }
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = array;
    putByName(global_.Get(), L"SimServerValue", {Text(name), v});
    VariantClear(&v);
  }
  // Element index of the server's template as text.
  std::wstring templateBlock(const std::wstring& name, LONG index) {
    VARIANT v;
    VariantInit(&v);
    getByName(global_.Get(), L"SimServerValue", &v, {Text(name)});
    std::wstring text = L"<no array>";
    if ((v.vt & VT_ARRAY) && v.parray) {
      VARIANT element;
      VariantInit(&element);
      if (SUCCEEDED(SafeArrayGetElement(v.parray, &index, &element)) && element.vt == VT_BSTR)
        text = element.bstrVal ? element.bstrVal : L"";
      VariantClear(&element);
    }
    VariantClear(&v);
    return text;
  }
  long notify(const std::wstring& name) { return number(L"SimNotify", name); }
  long callCount(const wchar_t* operation) { return number(L"SimCallCount", operation); }
  long liveObjects(const wchar_t* kind) { return number(L"SimLiveObjects", kind); }

 private:
  // A method of one text argument whose result is a number; -1 when it fails.
  long number(const wchar_t* member, const std::wstring& argument) {
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = invokeByName(global_.Get(), member, DISPATCH_METHOD, {Text(argument)}, &result);
    long n = SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4)) ? result.lVal : -1;
    VariantClear(&result);
    return n;
  }
  Microsoft::WRL::ComPtr<IDispatch> global_;
};

}  // namespace kwtest

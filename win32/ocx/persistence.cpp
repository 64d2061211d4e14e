// IPersistStreamInit and IPersistPropertyBag: the control has no properties
// of its own; the extent the container gave it is kept, because a form
// designer that resizes the control expects that size back.
#include "ocx/ocr_object.h"

#include <cstdint>

namespace kw::win {

namespace {

// The stream: a version, then the extent in HIMETRIC. A later version may
// append; an empty stream (saved before the extent was kept) loads as new.
constexpr std::uint32_t kStreamVersion = 1;
struct StreamImage {
  std::uint32_t version;
  std::int32_t cx;
  std::int32_t cy;
};

const wchar_t kExtentX[] = L"_ExtentX";
const wchar_t kExtentY[] = L"_ExtentY";

bool validExtent(const SIZEL& size) { return size.cx > 0 && size.cy > 0; }

HRESULT readLong(IPropertyBag* bag, IErrorLog* log, const wchar_t* name, LONG* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  HRESULT hr = bag->Read(name, &v, log);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&v, &v, 0, VT_I4);
  if (SUCCEEDED(hr)) *value = v.lVal;
  VariantClear(&v);
  return hr;
}

HRESULT writeLong(IPropertyBag* bag, const wchar_t* name, LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return bag->Write(name, &v);
}

}  // namespace

HRESULT Persistence::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_OCR;
  return S_OK;
}

HRESULT Persistence::IsDirty() { return owner_.extentDirty() ? S_OK : S_FALSE; }

HRESULT Persistence::Load(LPSTREAM stream) {
  if (!stream) return E_POINTER;
  StreamImage image{};
  ULONG read = 0;
  HRESULT hr = stream->Read(&image, sizeof image, &read);
  if (FAILED(hr)) return hr;
  if (read == 0) return S_OK;
  SIZEL size{image.cx, image.cy};
  if (read < sizeof image || image.version < 1 || !validExtent(size)) return STG_E_READFAULT;
  owner_.setExtent(size);
  owner_.setExtentDirty(false);
  return S_OK;
}

HRESULT Persistence::Save(LPSTREAM stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  SIZEL size = owner_.extent();
  StreamImage image{kStreamVersion, size.cx, size.cy};
  ULONG written = 0;
  HRESULT hr = stream->Write(&image, sizeof image, &written);
  if (FAILED(hr)) return hr;
  if (written != sizeof image) return STG_E_CANTSAVE;
  if (clearDirty) owner_.setExtentDirty(false);
  return S_OK;
}

HRESULT Persistence::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = sizeof(StreamImage);
  return S_OK;
}

HRESULT Persistence::InitNew() { return S_OK; }

HRESULT Persistence::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  // A bag without the extent (saved before it was kept) loads as new.
  SIZEL size{};
  if (FAILED(readLong(bag, log, kExtentX, &size.cx)) || FAILED(readLong(bag, log, kExtentY, &size.cy))) return S_OK;
  if (!validExtent(size)) return E_INVALIDARG;
  owner_.setExtent(size);
  owner_.setExtentDirty(false);
  return S_OK;
}

HRESULT Persistence::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (!bag) return E_POINTER;
  SIZEL size = owner_.extent();
  HRESULT hr = writeLong(bag, kExtentX, size.cx);
  if (SUCCEEDED(hr)) hr = writeLong(bag, kExtentY, size.cy);
  if (SUCCEEDED(hr) && clearDirty) owner_.setExtentDirty(false);
  return hr;
}

}  // namespace kw::win

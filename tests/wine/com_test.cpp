// The control as COM sees it, without a container: its registered type
// library (kinds, flags, members, argument types and kinds, dispatch
// identifiers), creation by ProgID, the interfaces a container asks for,
// the picture through IViewObject::Draw, the extent saved and loaded, the
// verbs listed, and unloading when idle.
#include <windows.h>
#include <cguid.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "kw_ocr.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

// Shared by the check functions below; its failure count outlives them and becomes the exit code
// at the end of wmain.
kwtest::Checks checks;

// Unlike kwtest::narrow this takes a pointer and accepts null, which is how a BSTR may represent
// an empty text; null gives an empty string.
std::string narrow(const wchar_t* w) {
  std::string out;
  for (; w && *w; ++w) out += *w < 128 ? static_cast<char>(*w) : '?';
  return out;
}

// The out values are written only when GetTypeAttr succeeds. On failure the result is 0 and a
// caller's preset stays, which checkTypeLibrary relies on with its count of 99. The values are
// copied out first because the attribute block belongs to the type info and is gone after
// ReleaseTypeAttr.
WORD typeFlags(ITypeInfo* info, TYPEKIND* kind = nullptr, WORD* functions = nullptr) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return 0;
  WORD flags = attr->wTypeFlags;
  if (kind) *kind = attr->typekind;
  if (functions) *functions = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  return flags;
}

std::string typeName(ITypeInfo* info) {
  BSTR name = nullptr;
  std::string out = "?";
  // MEMBERID_NIL asks for the name of the type itself rather than of one of its members. On
  // failure the result stays "?", and SysFreeString accepts the null name.
  if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) out = narrow(name);
  SysFreeString(name);
  return out;
}

std::string memberName(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  UINT count = 0;
  std::string out = "?";
  // With room for a single name GetNames gives the member's own name, which comes before those of
  // its arguments.
  if (SUCCEEDED(info->GetNames(id, &name, 1, &count)) && count == 1) out = narrow(name);
  SysFreeString(name);
  return out;
}

// "I2*inout" for a reference, "BOOL in" for a value, "I4*retval" for a result.
std::string parameter(const ELEMDESC& e) {
  // A type outside these four appears by its number, so an unexpected argument can be read from
  // the failing check's line.
  auto base = [](VARTYPE vt) -> std::string {
    switch (vt) {
      case VT_I2: return "I2";
      case VT_I4: return "I4";
      case VT_BSTR: return "BSTR";
      case VT_BOOL: return "BOOL";
      default: return format("vt%d", vt);
    }
  };
  // One level of pointer is followed: a pointer to VT_I2 becomes "I2*", a plain VT_BOOL becomes
  // "BOOL " with a space, so that the direction added below gives "I2*inout" and "BOOL in".
  std::string text = e.tdesc.vt == VT_PTR ? base(e.tdesc.lptdesc->vt) + "*" : base(e.tdesc.vt) + " ";
  USHORT f = e.paramdesc.wParamFlags;
  if (f & PARAMFLAG_FRETVAL) return text + "retval";
  // Both flags have to be tested together before the "in" case below, or a reference passed both
  // ways would read as "in". An argument that is only an output, with no retval flag, ends as "?".
  if ((f & PARAMFLAG_FIN) && (f & PARAMFLAG_FOUT)) return text + "inout";
  if (f & PARAMFLAG_FIN) return text + "in";
  return text + "?";
}

// One line per member of the table: "Init propput id1 (I2*inout, ...)".
std::vector<std::string> members(ITypeInfo* info) {
  std::vector<std::string> out;
  WORD count = 0;
  // If the attributes can't be read, count stays 0 and the list comes back empty, which fails the
  // comparison with the expected members.
  typeFlags(info, nullptr, &count);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* f = nullptr;
    // A description that can't be fetched leaves its line out, so the list is shorter than
    // expected and the comparison shows it.
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    const char* kind = f->invkind == INVOKE_PROPERTYPUT ? "propput" : f->invkind == INVOKE_PROPERTYGET ? "propget" : "method";
    // For AbsoluteHoehe, a property read with identifier 3 and one argument, a pointer to VT_I4
    // marked as the return value, the finished line is "AbsoluteHoehe propget id3 (I4*retval)".
    std::string line = memberName(info, f->memid) + " " + kind + format(" id%ld (", f->memid);
    for (SHORT p = 0; p < f->cParams; ++p) line += (p ? ", " : "") + parameter(f->lprgelemdescParam[p]);
    out.push_back(line + ")");
    // The description belongs to the type info and must be handed back through it, after the
    // arguments have been read.
    info->ReleaseFuncDesc(f);
  }
  return out;
}

// Walks from the registered library to the class, its dispatch interface, the operations table
// behind that, and the event interface. Only a library that doesn't load ends the walk; a type
// that isn't found gets flags of 0 and fails its own check, so the remaining types are still
// examined.
void checkTypeLibrary() {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadRegTypeLib(LIBID_XKW_OCR, 1, 0, LOCALE_NEUTRAL, &library);
  if (!checks.check(SUCCEEDED(hr), "the registered type library XKW_OCR 1.0 loads", format("0x%08lx", hr))) return;
  BSTR name = nullptr;
  // Index -1 stands for the library itself instead of one of its types.
  library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  checks.check(narrow(name) == "XKW_OCR", "the library is named XKW_OCR", narrow(name));
  SysFreeString(name);
  checks.check(library->GetTypeInfoCount() == 3, "it holds three type descriptions",
               format("%u", library->GetTypeInfoCount()));

  ComPtr<ITypeInfo> coclass;
  library->GetTypeInfoOfGuid(CLSID_OCR, &coclass);
  TYPEKIND kind{};
  WORD flags = coclass ? typeFlags(coclass.Get(), &kind) : 0;
  checks.check(coclass && kind == TKIND_COCLASS && (flags & TYPEFLAG_FCONTROL) && (flags & TYPEFLAG_FCANCREATE),
               "OCR is a creatable control class", format("kind %d flags 0x%x", kind, flags));
  if (coclass) {
    int defaultFlags = 0, sourceFlags = 0;
    std::string defaultName, sourceName;
    // The class is expected to list two interfaces, one to call and one for events. They are
    // sorted by the source flag, not by position, so their order in the class doesn't matter. An
    // entry that can't be resolved leaves its name empty and fails the check below.
    for (UINT i = 0; i < 2; ++i) {
      HREFTYPE ref = 0;
      INT implFlags = 0;
      ComPtr<ITypeInfo> impl;
      if (FAILED(coclass->GetRefTypeOfImplType(i, &ref)) || FAILED(coclass->GetRefTypeInfo(ref, &impl))) continue;
      coclass->GetImplTypeFlags(i, &implFlags);
      if (implFlags & IMPLTYPEFLAG_FSOURCE) {
        sourceFlags = implFlags;
        sourceName = typeName(impl.Get());
      } else {
        defaultFlags = implFlags;
        defaultName = typeName(impl.Get());
      }
    }
    checks.check(defaultName == "_OCR" && (defaultFlags & IMPLTYPEFLAG_FDEFAULT), "its default interface is _OCR",
                 defaultName);
    checks.check(sourceName == "__OCR" && (sourceFlags & IMPLTYPEFLAG_FDEFAULT), "its default event interface is __OCR",
                 sourceName);
  }

  ComPtr<ITypeInfo> dispatch;
  library->GetTypeInfoOfGuid(IID__OCR, &dispatch);
  flags = dispatch ? typeFlags(dispatch.Get(), &kind) : 0;
  const WORD wanted = TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
  checks.check(dispatch && kind == TKIND_DISPATCH && (flags & wanted) == wanted,
               "_OCR is dual, hidden and non-extensible", format("kind %d flags 0x%x", kind, flags));
  ComPtr<ITypeInfo> table;
  HREFTYPE twin = 0;
  // On a dual interface, index -1 leads from the dispatch description to its twin that describes
  // the function table. Only there does a property's result appear as a retval argument, as in
  // "I4*retval"; the dispatch form gives it as the return type.
  if (dispatch && SUCCEEDED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &twin)))
    dispatch->GetRefTypeInfo(twin, &table);
  flags = table ? typeFlags(table.Get(), &kind) : 0;
  checks.check(table && kind == TKIND_INTERFACE && (flags & TYPEFLAG_FOLEAUTOMATION),
               "_OCR's table of operations is automation-compatible", format("kind %d flags 0x%x", kind, flags));
  if (table) {
    std::vector<std::string> got = members(table.Get());
    // The vectors are compared element by element, so a changed order, identifier, argument type
    // or direction fails just as an absent member does.
    std::vector<std::string> expected = {
        "Init propput id1 (I2*inout, I2*inout, BSTR*inout, BOOL in)",
        "Start propput id2 (BOOL in)",
        "AbsoluteHoehe propget id3 (I4*retval)",
        "Refresh propput id4 (BOOL*inout)",
        "Terminate propput id5 (BOOL*inout)",
    };
    std::string joined;
    for (const auto& m : got) joined += m + "; ";
    checks.check(got == expected, "_OCR's members, in order, with their kinds, arguments and identifiers", joined);
  }

  ComPtr<ITypeInfo> events;
  library->GetTypeInfoOfGuid(DIID___OCR, &events);
  // Starts at a value that can't pass, so the zero tested below has to come from the type
  // information and not from a failed lookup.
  WORD functions = 99;
  flags = events ? typeFlags(events.Get(), &kind, &functions) : 0;
  checks.check(events && kind == TKIND_DISPATCH && (flags & TYPEFLAG_FHIDDEN) && (flags & TYPEFLAG_FNONEXTENSIBLE),
               "__OCR is a hidden, non-extensible dispatch interface", format("kind %d flags 0x%x", kind, flags));
  checks.check(functions == 0, "__OCR has no events", format("%u", functions));
}

// The ComPtr releases the interface again on return, so asking leaves the object's count as it
// was. The caller can use IUnknown for every identifier because each COM interface begins with
// IUnknown's methods.
template <class I>
bool offers(IUnknown* object, REFIID iid) {
  ComPtr<I> p;
  return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(p.GetAddressOf())));
}

// A sink of __OCR: an IDispatch that takes nothing.
class Sink final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // The event interface's own identifier is accepted as well, since a connection point may ask
    // the sink for exactly that interface.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID___OCR) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counting never deletes the sink, which lives on the caller's stack; it only lets the
  // caller see whether its references were given back.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return S_OK;
  }
  // Starts at 1 for the owner on the stack, so a return to 1 after Unadvise means that the
  // connection point holds nothing any more.
  ULONG refs = 1;
};

// One control goes through all the steps in order: identity and interfaces, dispatch, events,
// status and extent, persistence, picture, and finally calls after Close. The smart pointers
// release it on return, which checkUnload later depends on.
void checkObject() {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(L"KW_OCR.OCR", &clsid);
  checks.check(SUCCEEDED(hr) && clsid == CLSID_OCR, "the ProgID KW_OCR.OCR names the class OCR", format("0x%08lx", hr));
  ComPtr<IUnknown> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf()));
  if (!checks.check(SUCCEEDED(hr), "the control is created in process", format("0x%08lx", hr))) return;

  struct Wanted {
    const char* name;
    const IID* iid;
  } wanted[] = {{"IDispatch", &IID_IDispatch},
                {"_OCR", &IID__OCR},
                {"IOleObject", &IID_IOleObject},
                {"IOleInPlaceObject", &IID_IOleInPlaceObject},
                {"IOleInPlaceActiveObject", &IID_IOleInPlaceActiveObject},
                {"IOleWindow", &IID_IOleWindow},
                {"IOleControl", &IID_IOleControl},
                {"IViewObject", &IID_IViewObject},
                {"IViewObject2", &IID_IViewObject2},
                {"IPersist", &IID_IPersist},
                {"IPersistStreamInit", &IID_IPersistStreamInit},
                {"IPersistPropertyBag", &IID_IPersistPropertyBag},
                {"IConnectionPointContainer", &IID_IConnectionPointContainer},
                {"IProvideClassInfo", &IID_IProvideClassInfo},
                {"IProvideClassInfo2", &IID_IProvideClassInfo2},
                {"ISupportErrorInfo", &IID_ISupportErrorInfo}};
  // Collects the names of all refused interfaces, so that a single failing line reports every one
  // of them.
  std::string missing;
  for (const auto& w : wanted)
    if (!offers<IUnknown>(object.Get(), *w.iid)) missing += std::string(w.name) + " ";
  checks.check(missing.empty(), "the control offers the interfaces a container asks for", missing);

  // Every interface answers for the same object.
  ComPtr<IOleObject> ole;
  object.As(&ole);
  ComPtr<IUnknown> again;
  // COM identifies an object by its IUnknown pointer: asked for through IOleObject, it has to be
  // the very address that creation returned.
  if (ole) ole.As(&again);
  checks.check(again.Get() == object.Get(), "IUnknown is the same from every interface");

  ComPtr<IDispatch> dispatch;
  object.As(&dispatch);
  const wchar_t* names[] = {L"Init", L"Start", L"AbsoluteHoehe", L"Refresh", L"Terminate"};
  std::string ids;
  for (const wchar_t* n : names) {
    // A name the control doesn't know leaves -1 in the joined text, so the comparison with "1 2 3
    // 4 5 " shows which name failed.
    DISPID id = -1;
    LPOLESTR list[] = {const_cast<LPOLESTR>(n)};
    dispatch->GetIDsOfNames(IID_NULL, list, 1, LOCALE_USER_DEFAULT, &id);
    ids += format("%ld ", id);
  }
  checks.check(ids == "1 2 3 4 5 ", "GetIDsOfNames gives the fixed dispatch identifiers", ids);
  UINT count = 0;
  ComPtr<ITypeInfo> info;
  checks.check(SUCCEEDED(dispatch->GetTypeInfoCount(&count)) && count == 1 && SUCCEEDED(dispatch->GetTypeInfo(0, 0, &info)),
               "IDispatch gives its type information");

  ComPtr<IProvideClassInfo2> classInfo;
  object.As(&classInfo);
  GUID source{};
  checks.check(classInfo && SUCCEEDED(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source)) && source == DIID___OCR,
               "IProvideClassInfo2 names __OCR as the default event interface");

  ComPtr<IConnectionPointContainer> points;
  object.As(&points);
  ComPtr<IConnectionPoint> point;
  hr = points ? points->FindConnectionPoint(DIID___OCR, &point) : E_NOINTERFACE;
  Sink sink;
  DWORD cookie = 0;
  bool advised = point && SUCCEEDED(point->Advise(&sink, &cookie)) && cookie != 0;
  // Unadvise runs only after a successful Advise with a non-zero cookie. The count of 1 then shows
  // that every reference taken on the sink was released, which has to happen before the sink
  // leaves the stack.
  bool unadvised = advised && SUCCEEDED(point->Unadvise(cookie)) && sink.refs == 1;
  checks.check(unadvised, "__OCR's connection point takes a sink and lets it go", format("0x%08lx", hr));
  ComPtr<IConnectionPoint> none;
  checks.check(points && points->FindConnectionPoint(IID_IPropertyNotifySink, &none) == CONNECT_E_NOCONNECTION,
               "no other connection point is offered");

  ComPtr<IOleObject> oleObject;
  object.As(&oleObject);
  DWORD misc = 0;
  oleObject->GetMiscStatus(DVASPECT_CONTENT, &misc);
  checks.check((misc & OLEMISC_ACTIVATEWHENVISIBLE) && (misc & OLEMISC_SETCLIENTSITEFIRST) && (misc & OLEMISC_INSIDEOUT),
               "the control asks to be active when visible, sited first, inside-out", format("0x%lx", misc));
  SIZEL extent{};
  oleObject->GetExtent(DVASPECT_CONTENT, &extent);
  // A twip is 1/1440 inch and HIMETRIC counts 2540 units an inch: 11235 * 2540 / 1440 = 19817.3
  // and 1140 * 2540 / 1440 = 2010.8, rounded to the nearest unit.
  checks.check(extent.cx == 19817 && extent.cy == 2011, "its extent is 11235 x 1140 twips in HIMETRIC",
               format("%ld x %ld", extent.cx, extent.cy));

  ComPtr<IPersistStreamInit> persist;
  object.As(&persist);
  CLSID persisted{};
  // The conditions run from left to right, so the dirty state is asked for after InitNew. S_FALSE
  // means clean and is also a success code, which is why it is compared exactly.
  checks.check(persist && SUCCEEDED(persist->InitNew()) && SUCCEEDED(persist->GetClassID(&persisted)) &&
                   persisted == CLSID_OCR && persist->IsDirty() == S_FALSE,
               "IPersistStreamInit initialises and has nothing to save");

  // The picture of a control that is not active: the light grey surface
  // with the black indicator of state 0.
  ComPtr<IViewObject2> view;
  object.As(&view);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one compatible
  // with it would lose the colours. At 96 DPI a pixel is 15 twips, so 11235 x 1140 twips are 749 x
  // 76 pixels.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 749, 76);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECTL bounds{0, 0, 749, 76};
  hr = view ? view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0) : E_NOINTERFACE;
  // The pixels have to be read while the bitmap is still selected into the DC.
  COLORREF back = GetPixel(dc, 300, 70);
  COLORREF indicator = GetPixel(dc, 12, 40);
  // GDI doesn't delete a bitmap that is selected into a DC, so the previous one goes back in
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  checks.check(SUCCEEDED(hr) && back == RGB(0xC0, 0xC0, 0xC0) && indicator == RGB(0, 0, 0),
               "IViewObject::Draw paints the grey surface with the black indicator",
               format("0x%08lx, back 0x%06lx, indicator 0x%06lx", hr, back, indicator));

  // The references held here keep the object alive after Close, so the dispatch calls below reach
  // a control that is already closed.
  oleObject->Close(OLECLOSE_NOSAVE);
  // A script client that passes plain values: Terminate = True by value.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = VARIANT_TRUE;
  // A property put passes its new value as a named argument with this identifier; both calls below
  // therefore count one named argument.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &put, 1, 1};
  hr = dispatch->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  checks.check(SUCCEEDED(hr), "Terminate takes a Boolean by value where it declares a reference", format("0x%08lx", hr));
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"no number");
  VARIANT args[4];
  // DISPPARAMS holds the arguments in reverse, so index 0 is the last declared one and index 3 the
  // first. The named new value has to come first in the array.
  args[0] = value;                                  // VNewValue
  args[1] = text;                                   // MaschinenBezeichnung
  args[2] = text;                                   // AktuelleMaschine: no number
  VariantInit(&args[3]);
  args[3].vt = VT_I4;
  args[3].lVal = 7;                                 // Nummer
  DISPPARAMS init{args, &put, 4, 1};
  // Preset to an index that doesn't exist. The expected 2 is the position in the reversed array,
  // args[2], where a text stands for a number; the VT_I4 in args[3] must not be the one reported,
  // although the member declares an I2 there.
  UINT bad = 99;
  hr = dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &init, nullptr, nullptr, &bad);
  checks.check(hr == DISP_E_TYPEMISMATCH && bad == 2, "a text where Init wants a number is a type mismatch of that argument",
               format("0x%08lx, argument %u", hr, bad));
  // args[1] and args[2] are plain copies that share this one string, so it is freed once, through
  // text, and not through the array.
  VariantClear(&text);
}

// A property bag of the container's, one variant per name.
class Bag final : public IPropertyBag {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IPropertyBag) return *object = nullptr, E_NOINTERFACE;
    *object = this;
    return S_OK;
  }
  // Fixed counts, because the bag lives on the caller's stack and no release may delete it. It has
  // to outlive every call it is passed to.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    for (auto& entry : entries) {
      // The caller receives a copy of its own, in the type that was stored; the type requested in
      // value isn't looked at. VariantCopy clears its target first, so that must be an initialised
      // variant.
      if (entry.first == name) return VariantCopy(value, &entry.second);
    }
    // The answer for an unknown name. An empty bag gives it for every property, and Load is still
    // expected to succeed.
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override {
    entries.emplace_back(name, VARIANT{});
    VariantInit(&entries.back().second);
    // A deep copy, so the entry stays valid after the writer clears its own variant.
    return VariantCopy(&entries.back().second, value);
  }
  ~Bag() {
    // VARIANT is a plain structure without a destructor, so strings and objects it holds have to
    // be released here.
    for (auto& entry : entries) VariantClear(&entry.second);
  }
  std::vector<std::pair<std::wstring, VARIANT>> entries;
};

// Each call creates a separate control. The result is null if either the ProgID lookup or the
// creation fails, so callers test it before use.
ComPtr<IOleObject> newControl() {
  ComPtr<IOleObject> object;
  CLSID clsid{};
  if (SUCCEEDED(CLSIDFromProgID(L"KW_OCR.OCR", &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object));
  return object;
}

SIZEL extentOf(IOleObject* object) {
  // Zeroed first, so a GetExtent that fails without writing reads as 0 x 0 and not as leftover
  // memory.
  SIZEL size{};
  object->GetExtent(DVASPECT_CONTENT, &size);
  return size;
}

// The extent a container set comes back from a save by either interface;
// a stream of the build that kept no extent (empty) loads as new.
void checkExtentPersistence() {
  ComPtr<IOleObject> first = newControl();
  ComPtr<IPersistStreamInit> stream;
  if (!checks.check(first && SUCCEEDED(first.As(&stream)), "a control to save")) return;
  stream->InitNew();
  // Read before any change: it is the reference both for the refused sizes and for what the fourth
  // control must show after loading nothing.
  SIZEL initial = extentOf(first.Get());
  // One size has a zero width, the other a negative height. If the second were partly accepted,
  // the width would become 1000 and no longer match the initial one.
  for (SIZEL bad : {SIZEL{0, 1000}, SIZEL{1000, -5}}) {
    HRESULT hr = first->SetExtent(DVASPECT_CONTENT, &bad);
    checks.check(hr == E_INVALIDARG && extentOf(first.Get()).cx == initial.cx,
                 format("SetExtent(%ld, %ld) is refused with E_INVALIDARG", bad.cx, bad.cy), format("0x%08lx", hr));
  }
  // Differs from the default extent in both directions, so a control that merely kept its default
  // can't pass for one that loaded this size.
  SIZEL size{12345, 2345};
  first->SetExtent(DVASPECT_CONTENT, &size);
  checks.check(stream->IsDirty() == S_OK, "a new extent makes the control dirty");
  ComPtr<IStream> saved;
  CreateStreamOnHGlobal(nullptr, TRUE, &saved);
  HRESULT hr = stream->Save(saved.Get(), TRUE);
  ULARGE_INTEGER max{};
  stream->GetSizeMax(&max);
  STATSTG stat{};
  // The stream was empty before Save, so its size is exactly what Save wrote and can be compared
  // with GetSizeMax.
  saved->Stat(&stat, STATFLAG_NONAME);
  checks.check(SUCCEEDED(hr) && stream->IsDirty() == S_FALSE && stat.cbSize.QuadPart == max.QuadPart &&
                   max.QuadPart > 0 && max.QuadPart <= 64,
               "IPersistStreamInit::Save writes a small stream and clears the dirty flag",
               format("0x%08lx, %lu bytes of at most %lu", hr, static_cast<unsigned long>(stat.cbSize.QuadPart),
                      static_cast<unsigned long>(max.QuadPart)));
  Bag bag;
  ComPtr<IPersistPropertyBag> bagged;
  first.As(&bagged);
  // The last argument asks for all properties, changed or not. That matters here because the save
  // to the stream has just cleared the dirty flag.
  hr = bagged ? bagged->Save(&bag, TRUE, TRUE) : E_NOINTERFACE;
  checks.check(SUCCEEDED(hr) && !bag.entries.empty(), "IPersistPropertyBag::Save writes the extent",
               format("0x%08lx", hr));

  ComPtr<IOleObject> second = newControl();
  ComPtr<IPersistStreamInit> secondStream;
  if (!second || FAILED(second.As(&secondStream))) return;
  LARGE_INTEGER start{};
  // Save left the position behind the written bytes. Without going back to the start, Load would
  // find nothing to read.
  saved->Seek(start, STREAM_SEEK_SET, nullptr);
  // InitNew isn't called on this control: IPersistStreamInit is initialised by either InitNew or
  // Load, not by both.
  hr = secondStream->Load(saved.Get());
  SIZEL loaded = extentOf(second.Get());
  checks.check(SUCCEEDED(hr) && loaded.cx == size.cx && loaded.cy == size.cy,
               "a new control loads that extent from the stream", format("0x%08lx, %ld x %ld", hr, loaded.cx, loaded.cy));

  ComPtr<IOleObject> third = newControl();
  ComPtr<IPersistPropertyBag> thirdBag;
  if (!third || FAILED(third.As(&thirdBag))) return;
  hr = thirdBag->Load(&bag, nullptr);
  loaded = extentOf(third.Get());
  checks.check(SUCCEEDED(hr) && loaded.cx == size.cx && loaded.cy == size.cy,
               "and from the property bag", format("0x%08lx, %ld x %ld", hr, loaded.cx, loaded.cy));

  ComPtr<IOleObject> fourth = newControl();
  ComPtr<IPersistStreamInit> fourthStream;
  ComPtr<IStream> empty;
  CreateStreamOnHGlobal(nullptr, TRUE, &empty);
  if (!fourth || FAILED(fourth.As(&fourthStream))) return;
  hr = fourthStream->Load(empty.Get());
  // Taken between the two loads, so the extent shows the effect of the empty stream alone; the
  // empty bag is judged by its result code.
  loaded = extentOf(fourth.Get());
  Bag emptyBag;
  ComPtr<IPersistPropertyBag> fourthBag;
  fourth.As(&fourthBag);
  HRESULT bagHr = fourthBag ? fourthBag->Load(&emptyBag, nullptr) : E_NOINTERFACE;
  checks.check(hr == S_OK && bagHr == S_OK && loaded.cx == initial.cx && loaded.cy == initial.cy,
               "an empty stream and an empty bag (saved by the build that kept no extent) load as new",
               format("0x%08lx, 0x%08lx, %ld x %ld", hr, bagHr, loaded.cx, loaded.cy));
  for (auto* object : {first.Get(), second.Get(), third.Get(), fourth.Get()}) object->Close(OLECLOSE_NOSAVE);
}

// EnumVerbs lists the verbs DoVerb carries out.
void checkVerbs() {
  ComPtr<IOleObject> object = newControl();
  if (!checks.check(object != nullptr, "a control for its verbs")) return;
  ComPtr<IEnumOLEVERB> verbs;
  HRESULT hr = object->EnumVerbs(&verbs);
  std::vector<LONG> listed;
  OLEVERB verb{};
  ULONG fetched = 0;
  // The limit of 20 ends the loop even if an enumerator never reports its end.
  while (verbs && verbs->Next(1, &verb, &fetched) == S_OK && fetched == 1 && listed.size() < 20) {
    listed.push_back(verb.lVerb);
    // The enumerator allocates each name with the task allocator and leaves it to the caller to
    // free.
    CoTaskMemFree(verb.lpszVerbName);
  }
  // Order counts in this comparison. As numbers the list reads 0, -1, -5, -4, -3.
  std::vector<LONG> expected{OLEIVERB_PRIMARY, OLEIVERB_SHOW, OLEIVERB_INPLACEACTIVATE, OLEIVERB_UIACTIVATE,
                             OLEIVERB_HIDE};
  std::string got;
  for (LONG v : listed) got += format("%ld ", v);
  checks.check(SUCCEEDED(hr) && listed == expected,
               "EnumVerbs lists primary, show, in-place activate, UI activate and hide", format("0x%08lx: ", hr) + got);
  ComPtr<IEnumOLEVERB> copy;
  if (verbs) {
    // The loop above has run the enumerator to its end, so it goes back to the start first.
    // Skipping three passes primary, show and in-place activate; the clone must take over that
    // position and return UI activate next.
    verbs->Reset();
    verbs->Skip(3);
    verbs->Clone(&copy);
  }
  fetched = 0;
  hr = copy ? copy->Next(1, &verb, &fetched) : E_NOINTERFACE;
  if (fetched) CoTaskMemFree(verb.lpszVerbName);
  checks.check(hr == S_OK && fetched == 1 && verb.lVerb == OLEIVERB_UIACTIVATE,
               "a clone goes on where its original stands (Skip, Reset)", format("0x%08lx", hr));
  object->Close(OLECLOSE_NOSAVE);
}

// Has to run after the other checks have returned and released their controls, and before
// OleUninitialize, which lets COM unload the server.
void checkUnload() {
  // Finds the module only if it is still loaded and adds no reference to it. A null handle or an
  // absent export fails the check instead of being called.
  HMODULE module = GetModuleHandleW(L"KW_OCR.ocx");
  auto canUnload = module ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllCanUnloadNow")) : nullptr;
  checks.check(canUnload && canUnload() == S_OK, "with every object released the server may be unloaded");
}

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  checkTypeLibrary();
  checkObject();
  checkExtentPersistence();
  checkVerbs();
  checkUnload();
  // The smart pointers are local to the check functions, so every interface has been released by
  // the time COM shuts down.
  OleUninitialize();
  return checks.exitCode();
}

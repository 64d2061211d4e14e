// The control in our own OLE container (ole_container.h):
//   - the clip rectangle of the in-place site becomes the window region of
//     the control's window, at activation and on every SetObjectRects, and
//     the part outside it shows the container;
//   - IViewObject::Draw leaves the caller's DC as it found it, on a memory
//     DC and on an enhanced-metafile DC;
//   - EnumAdvise answers with an enumerator, also with nothing advised;
//   - re-activation after the container destroyed the window without
//     deactivating: one OnInPlaceActivate per activation, one
//     OnInPlaceDeactivate per deactivation, and no GDI object gained per
//     cycle (nor by a re-layout for a DPI change).
#include <windows.h>
#include <ole2.h>

#include <wrl/client.h>

#include <string>

#include "advise_sink.h"
#include "check.h"
#include "imports.h"
#include "testhost/ole_container.h"
#include "surface/control_ids.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

kwtest::Checks checks;

std::string text(const RECT& r) { return format("{%ld, %ld, %ld, %ld}", r.left, r.top, r.right, r.bottom); }

// ---- The GDI objects of KW_OCR.ocx.

// Loads KW_OCR.ocx through its class object and watches its GDI calls;
// the class object, kept by the caller, keeps the module loaded.
bool watchControlModule(ComPtr<IClassFactory>& factory) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"KW_OCR.OCR", &clsid))) return false;
  if (FAILED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.GetAddressOf()))))
    return false;
  HMODULE module = GetModuleHandleW(L"KW_OCR.ocx");
  return module && kwtest::GdiWatch::watch(module);
}

// The process's GDI objects where the system counts them (Wine answers 0),
// else those that KW_OCR.ocx holds.
unsigned long gdiObjects(const char** source) {
  unsigned long count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  *source = "GetGuiResources";
  if (count == 0) {
    count = static_cast<unsigned long>(kwtest::GdiWatch::live.size());
    *source = "objects of KW_OCR.ocx";
  }
  return count;
}

// ---- The window region.

// The region's bounding box; false with no region set. An empty region has an empty box.
bool regionBox(HWND window, RECT& box) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  int kind = GetWindowRgn(window, region);
  SetRectEmpty(&box);
  if (kind != ERROR) GetRgnBox(region, &box);
  DeleteObject(region);
  return kind != ERROR;
}

COLORREF framePixel(HWND frame, int x, int y) {
  HDC dc = GetDC(frame);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(frame, dc);
  return c;
}

void clipIsTheWindowRegion(kwtest::OleContainer& container) {
  HWND window = container.controlWindow();
  RECT box;
  // At activation, from GetWindowContext: the left part of the control only.
  bool has = regionBox(window, box);
  const RECT leftPart{0, 0, 290, 76};
  checks.check(has && EqualRect(&box, &leftPart),
               "the clip of GetWindowContext is the window region, in the window's coordinates",
               has ? text(box) : "no region");

  struct Case {
    const char* what;
    RECT position, clip;
    bool region;  // false: no region at all
    RECT expected;
  } cases[] = {
      {"a clip inside the position", {10, 10, 759, 86}, {100, 20, 300, 70}, true, {90, 10, 290, 60}},
      {"a position scrolled out at the left and top", {-50, -20, 699, 56}, {0, 0, 600, 200}, true, {50, 20, 650, 76}},
      {"a clip over the whole position", {10, 10, 759, 86}, {0, 0, 800, 100}, false, {}},
      {"a clip outside the position", {10, 10, 759, 86}, {800, 0, 900, 50}, true, {0, 0, 0, 0}},
      {"a clip equal to the position", {10, 10, 759, 86}, {10, 10, 759, 86}, false, {}},
  };
  for (const Case& c : cases) {
    HRESULT hr = container.setRects(c.position, c.clip);
    has = regionBox(window, box);
    bool ok = SUCCEEDED(hr) && has == c.region && (!has || EqualRect(&box, &c.expected) ||
                                                   (IsRectEmpty(&box) && IsRectEmpty(&c.expected)));
    checks.check(ok, format("SetObjectRects with %s: %s", c.what, c.region ? text(c.expected).c_str() : "no region"),
                 format("0x%08lx, %s", hr, has ? text(box).c_str() : "no region"));
    RECT placed;
    GetWindowRect(window, &placed);
    MapWindowPoints(nullptr, container.frame(), reinterpret_cast<POINT*>(&placed), 2);
    checks.check(EqualRect(&placed, &c.position), format("and the window is at the position (%s)", c.what),
                 text(placed));
  }

  // What the region hides shows the container, what it keeps shows the control.
  container.setRects({10, 10, 759, 86}, {10, 10, 300, 86});
  RedrawWindow(container.frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  container.pumpFor(200);
  const COLORREF controlBack = RGB(0xC0, 0xC0, 0xC0);
  // Above the header label: the surface's own background.
  COLORREF inside = framePixel(container.frame(), 200, 11);
  COLORREF outside = framePixel(container.frame(), 600, 11);
  checks.check(inside == controlBack, "inside the clip the control paints its background", format("0x%06lx", inside));
  checks.check(outside == GetSysColor(COLOR_BTNFACE) && outside != controlBack,
               "outside the clip the container's background stays",
               format("0x%06lx, the control's is 0x%06lx", outside, controlBack));
}

// ---- Draw and the caller's DC.

struct DcState {
  int bkMode, mapMode;
  COLORREF text, back;
  HGDIOBJ font, pen, brush;
  bool operator==(const DcState&) const = default;
};

DcState stateOf(HDC dc) {
  return {GetBkMode(dc), GetMapMode(dc), GetTextColor(dc), GetBkColor(dc), GetCurrentObject(dc, OBJ_FONT),
          GetCurrentObject(dc, OBJ_PEN), GetCurrentObject(dc, OBJ_BRUSH)};
}

std::string text(const DcState& s) {
  return format("mode %d, map %d, text 0x%06lx, back 0x%06lx, font %p, pen %p, brush %p", s.bkMode, s.mapMode, s.text,
                s.back, s.font, s.pen, s.brush);
}

// Draws the control into dc, set up in a state of the caller's own; the
// state after must be the same.
void drawKeepsState(IViewObject* view, HDC dc, const char* kind, const RECTL& bounds) {
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HGDIOBJ oldFont = SelectObject(dc, font);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, RGB(10, 20, 30));
  SetBkColor(dc, RGB(40, 50, 60));
  // Not the default mode, at one logical unit a pixel.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 1, 1, nullptr);
  DcState before = stateOf(dc);
  HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  DcState after = stateOf(dc);
  checks.check(SUCCEEDED(hr), format("Draw on %s succeeds", kind), format("0x%08lx", hr));
  checks.check(after == before, format("after Draw on %s the DC is as it was", kind),
               text(after) + "; before " + text(before));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(brush);
}

void drawLeavesTheDc(IUnknown* control) {
  ComPtr<IViewObject> view;
  if (!checks.check(SUCCEEDED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(view.GetAddressOf()))),
                    "the control has IViewObject"))
    return;
  const RECTL bounds{0, 0, 749, 76};

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 749, 76);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, 749, 76};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  drawKeepsState(view.Get(), memory, "a memory DC", bounds);
  checks.check(GetPixel(memory, 2, 2) == RGB(0xC0, 0xC0, 0xC0), "Draw painted the control's background there",
               format("0x%06lx", GetPixel(memory, 2, 2)));
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);

  RECT frame{0, 0, 749 * 2540 / 96, 76 * 2540 / 96};  // HIMETRIC
  HDC metafile = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
  drawKeepsState(view.Get(), metafile, "an enhanced-metafile DC", bounds);
  HENHMETAFILE picture = CloseEnhMetaFile(metafile);
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(picture, sizeof header, &header);
  // Our own set-up and reset are a dozen records; the painting adds many more.
  checks.check(header.nRecords > 40, "Draw recorded the picture in the metafile", format("%lu records", header.nRecords));
  DeleteEnhMetaFile(picture);
  ReleaseDC(nullptr, screen);
}

// ---- EnumAdvise.

// The connections that EnumAdvise lists; -1 when it gives no enumerator.
int advised(IOleObject* object, DWORD* firstConnection, IAdviseSink** firstSink) {
  ComPtr<IEnumSTATDATA> list;
  HRESULT hr = object->EnumAdvise(&list);
  if (FAILED(hr) || !list) return -1;
  int count = 0;
  STATDATA data;
  ULONG fetched = 0;
  while (list->Next(1, &data, &fetched) == S_OK && fetched == 1) {
    if (count++ == 0) {
      *firstConnection = data.dwConnection;
      *firstSink = data.pAdvSink;
    }
    if (data.pAdvSink) data.pAdvSink->Release();
  }
  return count;
}

void enumAdvise(IUnknown* control) {
  ComPtr<IOleObject> object;
  control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf()));
  DWORD connection = 0;
  IAdviseSink* listed = nullptr;
  int n = advised(object.Get(), &connection, &listed);
  checks.check(n == 0, "with nothing advised EnumAdvise gives an empty enumerator", format("%d", n));
  kwtest::AdviseSink sink;
  DWORD cookie = 0;
  HRESULT hr = object->Advise(&sink, &cookie);
  n = advised(object.Get(), &connection, &listed);
  checks.check(SUCCEEDED(hr) && n == 1 && connection == cookie && listed == &sink,
               "after Advise it lists that sink and its connection", format("0x%08lx, %d", hr, n));
  hr = object->Unadvise(cookie);
  n = advised(object.Get(), &connection, &listed);
  checks.check(SUCCEEDED(hr) && n == 0, "after Unadvise it is empty again", format("0x%08lx, %d", hr, n));
}

// ---- Re-activation after a lost window.

bool childAt(HWND window, int id, RECT& where) {
  HWND child = GetDlgItem(window, id);
  if (!child) return false;
  GetWindowRect(child, &where);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&where), 2);
  return true;
}

void reactivation(kwtest::OleContainer& container) {
  const char* source = "";
  const int cycles = 4;
  unsigned long baseline = gdiObjects(&source);
  checks.check(kwtest::GdiWatch::created > 0, "the control's fonts are seen through its imports",
               format("%lu created", kwtest::GdiWatch::created));
  auto& log = container.log();
  int activations = log.onInPlaceActivate;
  int deactivations = log.onInPlaceDeactivate;
  bool counted = true;
  bool windowed = true;
  std::string got;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    container.destroyWindowOnly();
    HRESULT hr = container.doVerb(OLEIVERB_INPLACEACTIVATE);
    HWND window = container.controlWindow();
    windowed = windowed && SUCCEEDED(hr) && window && IsWindow(window) && GetParent(window) == container.frame();
    int a = log.onInPlaceActivate - activations;
    int d = log.onInPlaceDeactivate - deactivations;
    if (a != cycle || d != cycle) {
      counted = false;
      got += format("cycle %d: %d activations, %d deactivations; ", cycle, a, d);
    }
  }
  checks.check(windowed, "each re-activation in a new frame makes the control's window there");
  checks.check(counted, "each lost window ends its activation (OnInPlaceDeactivate) and each re-activation begins one",
               got);
  // A DPI change relays out: new fonts, the old ones go.
  RECT header{}, afterDpi{};
  HWND window = container.controlWindow();
  bool placed = childAt(window, kw::win::ids::kUeberschrift, header);
  SendMessageW(window, 0x02E3 /* WM_DPICHANGED_AFTERPARENT */, 0, 0);
  placed = placed && childAt(window, kw::win::ids::kUeberschrift, afterDpi);
  checks.check(placed && EqualRect(&header, &afterDpi),
               "a re-layout at the same DPI keeps the children where they were", text(header) + ", " + text(afterDpi));
  unsigned long end = gdiObjects(&source);
  checks.check(end == baseline, format("no GDI object gained over %d cycles and a re-layout (%s)", cycles, source),
               format("%lu, at the start %lu", end, baseline));
  container.close();
  checks.check(log.onInPlaceActivate == log.onInPlaceDeactivate,
               "after closing, each OnInPlaceActivate has had its OnInPlaceDeactivate",
               format("%d activations, %d deactivations", log.onInPlaceActivate, log.onInPlaceDeactivate));
  unsigned long closed = gdiObjects(&source);
  checks.check(closed < baseline, "closing frees the window's fonts", format("%lu, while active %lu", closed, baseline));
}

}  // namespace

int wmain() {
  if (!checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize")) return checks.exitCode();
  ComPtr<IClassFactory> factory;
  checks.check(watchControlModule(factory), "KW_OCR.ocx is loaded and its GDI calls watched");

  {
    kwtest::OleContainer container;
    kwtest::OleContainer::Options options;
    options.inPlaceOnly = true;
    options.clip = {0, 0, 300, 200};  // the control at 10,10: its left 290 pixels
    HRESULT hr = container.create(L"KW_OCR.OCR", options);
    if (checks.check(SUCCEEDED(hr) && container.controlWindow(), "the control is active in place in the container",
                     format("0x%08lx", hr))) {
      clipIsTheWindowRegion(container);
      drawLeavesTheDc(container.control());
      enumAdvise(container.control());
      reactivation(container);
    }
  }
  factory.Reset();
  OleUninitialize();
  return checks.exitCode();
}

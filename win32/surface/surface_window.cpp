#include "surface/surface_window.h"

#include "com/facet.h"
#include "com/module.h"
#include "com/strings.h"
#include "surface/control_ids.h"

namespace kw::win {

namespace {

const wchar_t kLabelClass[] = L"KW_OCR_Label";
// WM_DPICHANGED_AFTERPARENT: sent to a child once its parent moved to a monitor of another DPI.
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// A label of our own: its window text in its font on the surface's colour.
LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrW(window, GWLP_USERDATA);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      paintBackground(dc, client);
      int length = GetWindowTextLengthW(window);
      std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
      GetWindowTextW(window, text.data(), length + 1);
      text.resize(static_cast<std::size_t>(length));
      auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(window, GWLP_USERDATA));
      paintLabelText(dc, fromWide(text), font, client);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool registerClasses(WNDPROC surfaceProc) {
  WNDCLASSW wc{};
  if (!GetClassInfoW(moduleInstance(), ids::kSurfaceClass, &wc)) {
    wc = WNDCLASSW{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = surfaceProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = ids::kSurfaceClass;
    if (!RegisterClassW(&wc)) return false;
  }
  if (!GetClassInfoW(moduleInstance(), kLabelClass, &wc)) {
    wc = WNDCLASSW{};
    wc.lpfnWndProc = labelProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kLabelClass;
    if (!RegisterClassW(&wc)) return false;
  }
  return true;
}

Mapping screenMapping() {
  HDC screen = GetDC(nullptr);
  Mapping m(screen);
  ReleaseDC(nullptr, screen);
  return m;
}

std::wstring windowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

SurfaceWindow::SurfaceWindow(kw::Surface& surface, Handlers handlers)
    : surface_(surface),
      handlers_(std::move(handlers)),
      labels_{{{&surface.Ueberschrift, ids::kUeberschrift},
               {&surface.KommBeschriftung, ids::kKommBeschriftung},
               {&surface.KommText, ids::kKommText},
               {&surface.FehlerBeschriftung, ids::kFehlerBeschriftung},
               {&surface.FehlerText, ids::kFehlerText}}},
      // In the order of their tab indexes.
      buttons_{{{&surface.CommandTest, ids::kCommandTest},
                {&surface.CommandReset, ids::kCommandReset},
                {&surface.CommandLevel, ids::kCommandLevel},
                {&surface.CommandLogFile, ids::kCommandLogFile}}} {}

SurfaceWindow::~SurfaceWindow() { destroy(); }

SIZE SurfaceWindow::naturalSize() {
  RECT r = screenMapping().map({0, 0, kw::Surface::kWidth, kw::Surface::kHeight});
  return {r.right - r.left, r.bottom - r.top};
}

bool SurfaceWindow::create(HWND parent, const RECT& position) {
  if (window_) return true;
  if (!registerClasses(windowProc)) return false;
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, ids::kSurfaceClass, L"KW_OCR",
                            WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left, position.top,
                            position.right - position.left, position.bottom - position.top, parent, nullptr,
                            moduleInstance(), this);
  if (!window_) return false;
  for (auto& l : labels_) {
    l.window = CreateWindowExW(0, kLabelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(l.id)), moduleInstance(), nullptr);
  }
  for (auto& b : buttons_) {
    std::wstring caption = wide(b.button->Caption());
    b.window = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0,
                               window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), moduleInstance(),
                               nullptr);
    b.shownBack = -1;
  }
  layout();
  shownFill_ = -1;
  update();
  ShowWindow(window_, SW_SHOWNA);
  return true;
}

void SurfaceWindow::layout() {
  if (!window_) return;
  mapping_ = Mapping(dpi());
  // The old fonts go once the children hold the new ones.
  std::array<HFONT, 5> oldLabelFonts;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    LabelChild& l = labels_[i];
    oldLabelFonts[i] = l.font;
    RECT r = mapping_.map(l.label->rect());
    l.font = createLabelFont(l.label->font(), mapping_);
    MoveWindow(l.window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    SendMessageW(l.window, WM_SETFONT, reinterpret_cast<WPARAM>(l.font), FALSE);
  }
  HFONT oldButtonFont = buttonFont_;
  buttonFont_ = createLabelFont({u"MS Sans Serif", 8.25f, false}, mapping_);
  for (auto& b : buttons_) {
    RECT r = mapping_.map(b.button->rect());
    MoveWindow(b.window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    SendMessageW(b.window, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
  }
  for (HFONT font : oldLabelFonts)
    if (font) DeleteObject(font);
  if (oldButtonFont) DeleteObject(oldButtonFont);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

int SurfaceWindow::dpi() const {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Windows 10 1607 and later; before, every window has the screen's DPI.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window_ && getDpiForWindow) {
    UINT perWindow = getDpiForWindow(window_);
    if (perWindow > 0) return static_cast<int>(perWindow);
  }
  HDC screen = GetDC(nullptr);
  int perScreen = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return perScreen > 0 ? perScreen : 96;
}

void SurfaceWindow::destroy() {
  if (window_) {
    HWND w = window_;
    window_ = nullptr;
    DestroyWindow(w);
  }
  releaseFonts();
}

void SurfaceWindow::releaseFonts() {
  for (auto& l : labels_) {
    l.window = nullptr;
    if (l.font) DeleteObject(l.font);
    l.font = nullptr;
  }
  for (auto& b : buttons_) b.window = nullptr;
  if (buttonFont_) DeleteObject(buttonFont_);
  buttonFont_ = nullptr;
}

void SurfaceWindow::move(const RECT& position) {
  if (!window_) return;
  MoveWindow(window_, position.left, position.top, position.right - position.left, position.bottom - position.top,
             TRUE);
}

void SurfaceWindow::update() {
  if (!window_) return;
  for (auto& l : labels_) {
    std::wstring text = wide(labelText(*l.label, handlers_.keyText));
    if (windowText(l.window) != text) {
      SetWindowTextW(l.window, text.c_str());
      InvalidateRect(l.window, nullptr, FALSE);
    }
    bool visible = IsWindowVisible(l.window) != FALSE;
    if (visible != l.label->visible()) ShowWindow(l.window, l.label->visible() ? SW_SHOWNA : SW_HIDE);
  }
  for (auto& b : buttons_) {
    std::wstring caption = wide(b.button->Caption());
    bool repaint = false;
    if (windowText(b.window) != caption) {
      SetWindowTextW(b.window, caption.c_str());
      repaint = true;
    }
    if ((IsWindowEnabled(b.window) != FALSE) != b.button->enabled()) {
      EnableWindow(b.window, b.button->enabled());
      repaint = true;
    }
    if ((IsWindowVisible(b.window) != FALSE) != b.button->visible())
      ShowWindow(b.window, b.button->visible() ? SW_SHOWNA : SW_HIDE);
    if (b.shownBack != b.button->BackColor()) {
      b.shownBack = b.button->BackColor();
      repaint = true;
    }
    if (repaint) InvalidateRect(b.window, nullptr, FALSE);
  }
  if (shownFill_ != surface_.ShapeKomm.FillColor()) {
    shownFill_ = surface_.ShapeKomm.FillColor();
    RECT r = mapping_.map(surface_.ShapeKomm.rect());
    InvalidateRect(window_, &r, FALSE);
  }
}

const kw::Button* SurfaceWindow::buttonOf(HWND child) const {
  for (const auto& b : buttons_)
    if (b.window == child) return b.button;
  return nullptr;
}

void SurfaceWindow::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT client;
  GetClientRect(window_, &client);
  paintBackground(dc, client);
  paintShape(dc, surface_.ShapeKomm, mapping_.map(surface_.ShapeKomm.rect()));
  EndPaint(window_, &ps);
}

LRESULT CALLBACK SurfaceWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<SurfaceWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<SurfaceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    // Also when the container destroys its window with ours inside: what
    // create made goes with the window.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self && self->window_ == window) {
      self->window_ = nullptr;
      self->releaseFonts();
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (!self || self->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT SurfaceWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint();
      return 0;
    case kDpiChangedAfterParent:
      layout();
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      const kw::Button* button = buttonOf(item->hwndItem);
      if (!button) break;
      paintButton(item->hDC, *button, item->rcItem, buttonFont_, (item->itemState & ODS_SELECTED) != 0,
                  (item->itemState & ODS_FOCUS) != 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && handlers_.click) {
        int id = LOWORD(wParam);
        // The click may end with the host releasing the control and
        // destroying this window; nothing of it is used afterwards.
        if (handlers_.lifeline) {
          KeepAlive hold(*handlers_.lifeline);
          auto click = handlers_.click;
          click(id);
        } else {
          handlers_.click(id);
        }
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void SurfaceWindow::unregisterClasses() {
  UnregisterClassW(ids::kSurfaceClass, moduleInstance());
  UnregisterClassW(kLabelClass, moduleInstance());
}

}  // namespace kw::win

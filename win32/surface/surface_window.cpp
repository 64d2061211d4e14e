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

// BeginPaint and EndPaint, also when drawing throws.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  ~PaintScope() { EndPaint(window_, &ps_); }
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_;
  HDC dc_;
};

bool keyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

LRESULT labelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// No exception may cross into user32: a handler that fails (out of
// memory) leaves the message unhandled.
LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return labelMessage(window, message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

// A label of our own: its window text in its font on the surface's colour.
LRESULT labelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
      PaintScope painting(window);
      HDC dc = painting.dc();
      RECT client;
      GetClientRect(window, &client);
      paintBackground(dc, client);
      int length = GetWindowTextLengthW(window);
      std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
      GetWindowTextW(window, text.data(), length + 1);
      text.resize(static_cast<std::size_t>(length));
      auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(window, GWLP_USERDATA));
      paintLabelText(dc, fromWide(text), font, client);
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
    // Another apartment's thread may have registered it meanwhile.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  if (!GetClassInfoW(moduleInstance(), kLabelClass, &wc)) {
    wc = WNDCLASSW{};
    wc.lpfnWndProc = labelProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kLabelClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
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
                {&surface.CommandLogFile, ids::kCommandLogFile}}}  {
  for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i].peer = handlers_.labelPeers[i];
}

SurfaceWindow::~SurfaceWindow() { destroy(); }

SIZE SurfaceWindow::naturalSize() {
  RECT r = screenMapping().map({0, 0, kw::Surface::kWidth, kw::Surface::kHeight});
  return {r.right - r.left, r.bottom - r.top};
}

bool SurfaceWindow::create(HWND parent, const RECT& position) {
  if (window_) return true;
  // A window the container destroyed may have taken the focus with it unannounced.
  focusInside_ = false;
  if (!registerClasses(windowProc)) return false;
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, ids::kSurfaceClass, L"KW_OCR",
                            WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left, position.top,
                            position.right - position.left, position.bottom - position.top, parent, nullptr,
                            moduleInstance(), this);
  if (!window_) return false;
  mapping_ = Mapping(dpi());
  for (auto& l : labels_) {
    // Left active by a window that went without destroy().
    if (l.kit) l.peer->deactivate();
    l.kit = false;
    l.window = nullptr;
    if (l.peer) {
      l.window = l.peer->activate(window_, mapping_.map(l.label->rect()));
      l.kit = l.window != nullptr;
      // Found by its identifier like the surface's other children.
      if (l.kit) SetWindowLongPtrW(l.window, GWLP_ID, l.id);
    }
    if (!l.window)
      l.window = CreateWindowExW(0, kLabelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(l.id)), moduleInstance(), nullptr);
  }
  for (auto& b : buttons_) {
    std::wstring caption = wide(b.button->Caption());
    b.window = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0,
                               window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), moduleInstance(),
                               nullptr);
    // Subclassed to see where the focus comes from and goes to.
    SetWindowLongPtrW(b.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    b.original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(b.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SurfaceWindow::buttonProc)));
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
    if (l.kit) {
      // The kit's control has its font from the ambient properties.
      oldLabelFonts[i] = nullptr;
      l.peer->place(r);
      continue;
    }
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
  // The kit's windows go with the kit's own deactivation, before their
  // parent; after a container destroyed ours they are gone already.
  for (auto& l : labels_) {
    if (!l.kit) continue;
    l.kit = false;
    l.window = nullptr;
    l.peer->deactivate();
  }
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
  focusInside_ = false;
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
    if (!l.window) continue;
    // The kit's control shows its own texts.
    std::wstring text = l.kit ? std::wstring() : wide(labelText(*l.label, handlers_.keyText));
    if (!l.kit && windowText(l.window) != text) {
      SetWindowTextW(l.window, text.c_str());
      InvalidateRect(l.window, nullptr, FALSE);
    }
    bool visible = IsWindowVisible(l.window) != FALSE;
    if (visible != l.label->visible()) ShowWindow(l.window, l.label->visible() ? SW_SHOWNA : SW_HIDE);
  }
  for (auto& b : buttons_) {
    // A disabled or hidden window loses the focus to nobody: it goes on
    // to the next button first.
    if (!takesFocus(b) && GetFocus() == b.window) {
      HWND next = nextButton(b.window, false, true);
      SetFocus(next ? next : window_);
    }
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
  PaintScope painting(window_);
  HDC dc = painting.dc();
  RECT client;
  GetClientRect(window_, &client);
  paintBackground(dc, client);
  paintShape(dc, surface_.ShapeKomm, mapping_.map(surface_.ShapeKomm.rect()));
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
  try {
    return self->handle(message, wParam, lParam);
  } catch (...) {
    // Out of memory in a handler: the message stays unhandled, user32 sees no exception.
    return 0;
  }
}

LRESULT CALLBACK SurfaceWindow::buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<SurfaceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  WNDPROC original = nullptr;
  if (self)
    for (const auto& b : self->buttons_)
      if (b.window == window) original = b.original;
  if (!original) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    try {
      self->focusMoved(reinterpret_cast<HWND>(wParam), message == WM_SETFOCUS);
    } catch (...) {
      // The focus has moved all the same; only the notice is lost.
    }
  }
  return result;
}

bool SurfaceWindow::contains(HWND window) const {
  return window && window_ && (window == window_ || IsChild(window_, window));
}

void SurfaceWindow::focusMoved(HWND other, bool gained) {
  // Moves between the control's own windows are no news to the container.
  if (!window_ || contains(other) || gained == focusInside_) return;
  focusInside_ = gained;
  if (handlers_.focusChanged) {
    auto changed = handlers_.focusChanged;
    changed(gained);
  }
}

bool SurfaceWindow::takesFocus(const ButtonChild& b) const {
  return b.window && b.button->enabled() && b.button->visible();
}

HWND SurfaceWindow::nextButton(HWND from, bool previous, bool wrap) const {
  const int count = static_cast<int>(buttons_.size());
  int start = -1;
  for (int i = 0; i < count; ++i)
    if (buttons_[i].window == from) start = i;
  if (start < 0) start = previous ? count : -1;
  const int step = previous ? -1 : 1;
  for (int n = 1; n <= count; ++n) {
    int i = start + step * n;
    if (i < 0 || i >= count) {
      if (!wrap) return nullptr;
      i = (i + count) % count;
    }
    if (buttons_[i].window != from && takesFocus(buttons_[i])) return buttons_[i].window;
  }
  return nullptr;
}

void SurfaceWindow::focusFirst() {
  if (!window_) return;
  HWND first = nextButton(nullptr, false, false);
  SetFocus(first ? first : window_);
}

bool SurfaceWindow::translateKey(MSG& msg) {
  if (!window_ || !contains(GetFocus())) return false;
  if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR) return false;
  // Ctrl and Alt combinations are the container's (its accelerators, Ctrl+Tab).
  if (keyDown(VK_CONTROL) || keyDown(VK_MENU)) return false;
  WPARAM key = msg.wParam;
  if (msg.message == WM_CHAR) {
    if (key == L'\t') key = VK_TAB;
    else if (key == L'\r') key = VK_RETURN;
    else if (key == L' ') key = VK_SPACE;
    else return false;
  }
  const bool down = msg.message == WM_KEYDOWN;
  HWND focus = GetFocus();
  switch (key) {
    case VK_TAB:
      if (down && !nextButton(focus == window_ ? nullptr : focus, keyDown(VK_SHIFT), false))
        return false;
      break;
    case VK_RETURN:
      // Owner-drawn buttons are no push buttons to the dialog manager: the
      // focused one is clicked here.
      if (down && buttonOf(focus) && IsWindowEnabled(focus)) {
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
        return true;
      }
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // Between the buttons only: the labels are no stops.
      if (down) {
        HWND next = nextButton(focus == window_ ? nullptr : focus, key == VK_LEFT || key == VK_UP, true);
        if (next) SetFocus(next);
      }
      return true;
    }
    case VK_SPACE:
      break;
    default:
      return false;
  }
  return IsDialogMessageW(window_, &msg) != FALSE;
}

LRESULT SurfaceWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS: {
      // The surface itself takes no keys: the focus goes on to a button.
      // Found first: the container's answer to the news may release us.
      HWND surface = window_;
      HWND first = nextButton(nullptr, false, false);
      focusMoved(reinterpret_cast<HWND>(wParam), true);
      if (first && GetFocus() == surface) SetFocus(first);
      return 0;
    }
    case WM_KILLFOCUS:
      focusMoved(reinterpret_cast<HWND>(wParam), false);
      return 0;
    case WM_MOUSEACTIVATE: {
      LRESULT answer = DefWindowProcW(window_, message, wParam, lParam);
      if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && handlers_.mouseActivate) {
        auto activate = handlers_.mouseActivate;
        activate();
      }
      return answer;
    }
    case WM_NEXTDLGCTL: {
      // The dialog manager's request to move the focus, as a dialog answers it.
      HWND focus = GetFocus();
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : nextButton(focus == window_ ? nullptr : focus, wParam != 0, true);
      if (target && buttonOf(target)) SetFocus(target);
      return 0;
    }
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

#pragma once
// The control's surface as a real child window of the container: labels of
// our own, buttons in the graphical style, the indicator circle, all at the
// fixed twips positions of the surface model.
#include <windows.h>
#include <unknwn.h>

#include <array>
#include <functional>

#include "control/surface.h"
#include "surface/painting.h"

namespace kw::win {

// A control of the language kit that shows one label in place of a window of ours.
class LabelPeer {
 public:
  virtual ~LabelPeer() = default;
  // Its window, in place in parent; null when it cannot be had (the peer
  // has said why), and the surface draws the label itself.
  virtual HWND activate(HWND parent, const RECT& place) = 0;
  virtual void place(const RECT& place) = 0;
  virtual void deactivate() = 0;
};

class SurfaceWindow {
 public:
  struct Handlers {
    std::function<void(int id)> click;  // a button's identifier (control_ids.h)
    KeyText keyText;                    // the kit's text of a design-time key
    IUnknown* lifeline = nullptr;       // held while a click runs
    std::function<void(bool entered)> focusChanged;  // the focus came into the control or left it
    std::function<void()> mouseActivate;             // a click into the control is about to activate it
    // The kit's controls behind the five labels, in the surface's order
    // (Ueberschrift to FehlerText); null where the surface draws the label.
    std::array<LabelPeer*, 5> labelPeers{};
  };

  SurfaceWindow(kw::Surface& surface, Handlers handlers);
  SurfaceWindow(const SurfaceWindow&) = delete;
  SurfaceWindow& operator=(const SurfaceWindow&) = delete;
  ~SurfaceWindow();

  // Creates the window as a child of parent; false when it cannot be created.
  bool create(HWND parent, const RECT& position);
  void destroy();
  HWND hwnd() const { return window_; }
  void move(const RECT& position);
  // The pixels per inch of the window's monitor (the screen's without a window).
  int dpi() const;
  // Brings the child windows up to the model; cheap when nothing changed.
  void update();

  // The control's window or one of its children.
  bool contains(HWND window) const;
  bool focusInside() const { return focusInside_; }
  // Focus on the first button that can take it, else on the surface.
  void focusFirst();
  // The control's own keyboard navigation while the focus is inside:
  // Tab and Shift+Tab between the buttons (not past the last or the
  // first), the arrows, Enter and Space on the focused button; true when
  // the message was handled.
  bool translateKey(MSG& msg);

  // The surface window's size in pixels for the surface's full size.
  static SIZE naturalSize();
  static void unregisterClasses();

 private:
  struct LabelChild {
    const kw::Label* label;
    int id;
    HWND window = nullptr;
    HFONT font = nullptr;
    LabelPeer* peer = nullptr;
    bool kit = false;  // window is the kit's, in place
  };
  struct ButtonChild {
    const kw::Button* button;
    int id;
    HWND window = nullptr;
    std::int32_t shownBack = -1;
    WNDPROC original = nullptr;  // the button class's procedure behind our subclass
  };

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void focusMoved(HWND other, bool gained);
  bool takesFocus(const ButtonChild& b) const;
  // The next (or previous) button after from that can take the focus,
  // wrapping around; null when there is none.
  HWND nextButton(HWND from, bool previous, bool wrap) const;
  const kw::Button* buttonOf(HWND child) const;
  void paint();
  // Fonts and child positions for the window's present DPI.
  void layout();
  void releaseFonts();

  kw::Surface& surface_;
  Handlers handlers_;
  HWND window_ = nullptr;
  HFONT buttonFont_ = nullptr;
  std::array<LabelChild, 5> labels_;
  std::array<ButtonChild, 4> buttons_;
  std::int32_t shownFill_ = -1;
  Mapping mapping_{96};
  bool focusInside_ = false;
};

}  // namespace kw::win

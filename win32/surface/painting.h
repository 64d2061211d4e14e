#pragma once
// Drawing the surface's constituent controls into a device context, shared
// by the live window and by IViewObject::Draw (a container's picture of a
// control that is not active).
#include <windows.h>

#include <functional>

#include "control/surface.h"

namespace kw::win {

// Twips of the surface to pixels of a target rectangle.
class Mapping {
 public:
  // The live window: the device's pixels per inch, origin at 0,0.
  explicit Mapping(HDC device);
  // The live window at a given number of pixels per inch.
  explicit Mapping(int dpi);
  // A picture of the whole surface stretched over bounds.
  explicit Mapping(const RECT& bounds);
  RECT map(const kw::Rect& twips) const;
  int height(double points) const;  // a font's height in pixels for its size in points

 private:
  double originX_ = 0, originY_ = 0, scaleX_ = 1, scaleY_ = 1;
};

COLORREF colour(std::int32_t oleColour);

// The label's font at the mapping's scale; the caller deletes it.
HFONT createLabelFont(const kw::Font& font, const Mapping& mapping);

void paintBackground(HDC dc, const RECT& area);
void paintShape(HDC dc, const kw::Shape& shape, const RECT& area);
void paintLabelText(HDC dc, const String& text, HFONT font, const RECT& area);
// The graphical button style: the back colour fills the face.
void paintButton(HDC dc, const kw::Button& button, const RECT& area, HFONT font, bool pressed, bool focused);

// The text a label shows: its design-time key's text, else the header
// text, else TextOff.
using KeyText = std::function<String(const String& key)>;
String labelText(const kw::Label& label, const KeyText& keyText);

// The whole surface, for IViewObject::Draw.
void paintSurface(HDC dc, const RECT& bounds, const kw::Surface& surface, const KeyText& keyText);

}  // namespace kw::win

/*
 * Turns twips and point sizes into pixels and draws the background, the circle, the label texts
 * and the buttons with GDI. A Mapping is built first, for a device, a resolution or a target
 * rectangle, and the painters receive rectangles it has already mapped. paintSurface runs them all
 * in one pass, while the live window calls them singly. The painters put back the objects they
 * select but leave the text colour and background mode changed, so a caller that lends its DC has
 * to save it around them.
 */
#include "surface/painting.h"

#include <cmath>

#include "com/strings.h"

namespace kw::win {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kPointsPerInch = 72.0;
}  // namespace

Mapping::Mapping(HDC device) {
  scaleX_ = GetDeviceCaps(device, LOGPIXELSX) / kTwipsPerInch;
  scaleY_ = GetDeviceCaps(device, LOGPIXELSY) / kTwipsPerInch;
}

Mapping::Mapping(int dpi) {
  scaleX_ = dpi / kTwipsPerInch;
  scaleY_ = scaleX_;
}

Mapping::Mapping(const RECT& bounds) {
  originX_ = bounds.left;
  originY_ = bounds.top;
  // The axes scale separately: bounds of other proportions than the surface distort the picture
  // instead of leaving a margin.
  scaleX_ = (bounds.right - bounds.left) / static_cast<double>(kw::Surface::kWidth);
  scaleY_ = (bounds.bottom - bounds.top) / static_cast<double>(kw::Surface::kHeight);
}

RECT Mapping::map(const kw::Rect& t) const {
  RECT r;
  // The edges are rounded, not the sizes, so neighbours that share an edge in twips share it in
  // pixels. At 15 twips a pixel, left 100 and width 100 give 7 and 13.
  r.left = static_cast<LONG>(std::lround(originX_ + t.left * scaleX_));
  r.top = static_cast<LONG>(std::lround(originY_ + t.top * scaleY_));
  r.right = static_cast<LONG>(std::lround(originX_ + (t.left + t.width) * scaleX_));
  r.bottom = static_cast<LONG>(std::lround(originY_ + (t.top + t.height) * scaleY_));
  return r;
}

int Mapping::height(double points) const {
  // 8.25 points are 165 twips, which is 11 pixels at 96 per inch.
  return static_cast<int>(std::lround(points / kPointsPerInch * kTwipsPerInch * scaleY_));
}

COLORREF colour(std::int32_t oleColour) { return static_cast<COLORREF>(oleColour) & 0x00FFFFFF; }

HFONT createLabelFont(const kw::Font& font, const Mapping& mapping) {
  std::wstring face = wide(font.name);
  // The minus sign asks for the character height; a positive value would mean the cell height,
  // with the internal leading.
  return CreateFontW(-mapping.height(font.size), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face.c_str());
}

void paintBackground(HDC dc, const RECT& area) {
  HBRUSH brush = CreateSolidBrush(colour(kw::Surface::kBackColor));
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

void paintShape(HDC dc, const kw::Shape& shape, const RECT& area) {
  if (!shape.visible()) return;
  HBRUSH brush = CreateSolidBrush(colour(shape.FillColor()));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // A circle centred in the shape's rectangle.
  int w = area.right - area.left;
  int h = area.bottom - area.top;
  // An area 30 wide and 20 high gives a diameter of 20, moved 5 to the right.
  int d = w < h ? w : h;
  int x = area.left + (w - d) / 2;
  int y = area.top + (h - d) / 2;
  Ellipse(dc, x, y, x + d, y + d);
  // A pen or brush must not be deleted while selected, so the old ones return first.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(brush);
}

void paintLabelText(HDC dc, const String& text, HFONT font, const RECT& area) {
  std::wstring w = wide(text);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT r = area;
  DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

void paintButton(HDC dc, const kw::Button& button, const RECT& area, HFONT font, bool pressed, bool focused) {
  RECT face = area;
  HBRUSH brush = CreateSolidBrush(colour(button.BackColor()));
  FillRect(dc, &face, brush);
  DeleteObject(brush);
  // BF_ADJUST shrinks face to the inside of the edge, where the caption is then centred.
  DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  std::wstring caption = wide(button.Caption());
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, button.enabled() ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
  if (pressed) OffsetRect(&face, 1, 1);
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &face,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  if (focused) {
    RECT f = area;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
}

String labelText(const kw::Label& label, const KeyText& keyText) {
  // Without a lookup function the key itself is shown.
  if (!label.textKey().empty()) return keyText ? keyText(label.textKey()) : label.textKey();
  if (!label.headerText().empty()) return label.headerText();
  return label.shownTextOff();
}

void paintSurface(HDC dc, const RECT& bounds, const kw::Surface& s, const KeyText& keyText) {
  Mapping mapping(bounds);
  paintBackground(dc, bounds);
  for (const kw::Label* label : {&s.Ueberschrift, &s.KommBeschriftung, &s.KommText, &s.FehlerBeschriftung, &s.FehlerText}) {
    if (!label->visible()) continue;
    HFONT font = createLabelFont(label->font(), mapping);
    paintLabelText(dc, labelText(*label, keyText), font, mapping.map(label->rect()));
    DeleteObject(font);
  }
  paintShape(dc, s.ShapeKomm, mapping.map(s.ShapeKomm.rect()));
  HFONT buttonFont = createLabelFont({u"MS Sans Serif", 8.25f, false}, mapping);
  for (const kw::Button* button : {&s.CommandReset, &s.CommandLevel, &s.CommandLogFile, &s.CommandTest}) {
    // A picture has no input state: no button is drawn pressed or focused.
    if (button->visible()) paintButton(dc, *button, mapping.map(button->rect()), buttonFont, false, false);
  }
  DeleteObject(buttonFont);
}

}  // namespace kw::win

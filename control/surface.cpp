/*
 * Holds the state of the drawn controls and reports changes to the host. A setter stores its value
 * first and then calls changed, which goes through the owning Surface to the single change
 * handler, so the handler already sees the new value. The handler runs inside the setter call, and
 * without one a change is merely stored.
 */
#include "control/surface.h"

namespace kw {

SurfaceControl::SurfaceControl(Surface& owner, String name, Kind kind, Rect rect)
    : owner_(owner), name_(std::move(name)), kind_(kind), rect_(rect) {}

void SurfaceControl::changed() { owner_.notifyChanged(); }

void SurfaceControl::setVisible(bool v) {
  // An unchanged value causes no repaint; the text, colour and caption setters below notify even
  // when the value is the same.
  if (visible_ == v) return;
  visible_ = v;
  changed();
}

void SurfaceControl::setEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  changed();
}

Label::Label(Surface& owner, String name, Rect rect, Font font, String textKey)
    : SurfaceControl(owner, std::move(name), Kind::Label, rect), font_(std::move(font)), textKey_(std::move(textKey)) {}

void Label::setTextOff(const String& text) {
  // The bound control goes first: if it raises, the stored text stays as it was and no change is
  // reported.
  if (binding_) binding_->setTextOff(text);
  textOff_ = text;
  changed();
}

void Label::setHeaderText(const String& text) {
  if (binding_) binding_->setHeaderText(text);
  headerText_ = text;
  changed();
}

Shape::Shape(Surface& owner, String name, Rect rect) : SurfaceControl(owner, std::move(name), Kind::Shape, rect) {}

void Shape::setFillColor(std::int32_t colour) {
  fillColor_ = colour;
  changed();
}

Button::Button(Surface& owner, String name, Rect rect, String caption, std::int32_t backColor, int tabIndex)
    : SurfaceControl(owner, std::move(name), Kind::Button, rect), caption_(std::move(caption)),
      backColor_(backColor), tabIndex_(tabIndex) {}

void Button::setCaption(const String& caption) {
  caption_ = caption;
  changed();
}

void Button::setBackColor(std::int32_t colour) {
  backColor_ = colour;
  changed();
}

namespace {
const String kFont = u"Lucida Sans Unicode";
}

// Positions are left, top, width and height. The right-hand column ends at 11190, for example 9975
// + 1215 for CommandReset, which leaves 45 of the 11235 width. The constituents keep a reference
// to this Surface, which is why it cannot be copied.
Surface::Surface()
    : Ueberschrift(*this, u"Überschrift", {45, 45, 11145, 390}, {kFont, 14.25f, true}, u""),
      KommBeschriftung(*this, u"KommBeschriftung", {330, 435, 3075, 330}, {kFont, 9.75f, true},
                       u"@Koppelwerk.System.1"),
      KommText(*this, u"KommText", {3465, 435, 7725, 330}, {kFont, 9.75f, true}, u""),
      FehlerBeschriftung(*this, u"FehlerBeschriftung", {330, 765, 3075, 330}, {kFont, 9.75f, true},
                         u"@Koppelwerk.System.2"),
      FehlerText(*this, u"FehlerText", {3465, 765, 7725, 330}, {kFont, 9.75f, true}, u""),
      ShapeKomm(*this, u"ShapeKomm", {45, 465, 270, 270}),
      CommandReset(*this, u"CommandReset", {9975, 60, 1215, 390}, u"Reset", kLightGrey, 1),
      CommandLevel(*this, u"CommandLevel", {10890, 675, 300, 390}, u"Command2", kLightGrey, 2),
      CommandLogFile(*this, u"CommandLogFile", {9975, 675, 855, 390}, u"Log file", kLightGrey, 3),
      CommandTest(*this, u"CommandTest", {8700, 60, 1215, 390}, u"Test starten", 0xC0C0FF, 0) {
  // These calls already notify, which is harmless in the body: the handler member has been
  // constructed by now and is still empty.
  CommandReset.setEnabled(false);
  CommandTest.setVisible(false);
}

void Surface::setHeight(float twips) {
  height_ = twips;
  notifyChanged();
}

void Surface::notifyChanged() {
  if (onChange_) onChange_();
}

}  // namespace kw

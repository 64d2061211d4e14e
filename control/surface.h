#pragma once
// The control's surface as a model: every constituent control with its
// position, caption, colours and state. Hosts draw it; every change calls
// the surface's change handler so that a host can repaint.
#include <cstdint>
#include <functional>

#include "outside/text.h"

namespace kw {

class Surface;

struct Rect {
  std::int32_t left, top, width, height;
};

struct Font {
  String name;
  float size;
  bool bold;
};

class SurfaceControl {
 public:
  enum class Kind { Label, Shape, Button };
  SurfaceControl(Surface& owner, String name, Kind kind, Rect rect);
  const String& name() const { return name_; }
  Kind kind() const { return kind_; }
  Rect rect() const { return rect_; }
  bool visible() const { return visible_; }
  void setVisible(bool v);
  bool enabled() const { return enabled_; }
  void setEnabled(bool v);

 protected:
  void changed();

 private:
  Surface& owner_;
  String name_;
  Kind kind_;
  Rect rect_;
  bool visible_ = true;
  bool enabled_ = true;
};

// The kit's own control behind a label, where a host has one: the label's
// texts are then read from it and written to it, and a failing call raises
// into the caller's guard with the label left as it was.
class LabelBinding {
 public:
  virtual ~LabelBinding() = default;
  virtual String TextOff() = 0;
  virtual void setTextOff(const String& text) = 0;
  virtual void setHeaderText(const String& text) = 0;
};

// A label of the language kit: a design-time text key that the kit
// translates itself, a text shown unchanged (TextOff) and, on the header,
// the text set through dispatch identifier 28.
class Label : public SurfaceControl {
 public:
  Label(Surface& owner, String name, Rect rect, Font font, String textKey);
  const Font& font() const { return font_; }
  const String& textKey() const { return textKey_; }
  String TextOff() const { return binding_ ? binding_->TextOff() : textOff_; }
  void setTextOff(const String& text);
  const String& headerText() const { return headerText_; }
  void setHeaderText(const String& text);
  // The last TextOff written, as a picture of the surface shows it.
  const String& shownTextOff() const { return textOff_; }

  // Null: the label is the model alone, as a host draws it.
  void bind(LabelBinding* binding) { binding_ = binding; }
  bool bound() const { return binding_ != nullptr; }

 private:
  Font font_;
  String textKey_;
  String textOff_;
  String headerText_;
  LabelBinding* binding_ = nullptr;
};

// The connection indicator: a circle with a solid fill.
class Shape : public SurfaceControl {
 public:
  Shape(Surface& owner, String name, Rect rect);
  std::int32_t FillColor() const { return fillColor_; }
  void setFillColor(std::int32_t colour);

 private:
  std::int32_t fillColor_ = 0;
};

// A button in the graphical style, which shows its back colour.
class Button : public SurfaceControl {
 public:
  Button(Surface& owner, String name, Rect rect, String caption, std::int32_t backColor, int tabIndex);
  const String& Caption() const { return caption_; }
  void setCaption(const String& caption);
  std::int32_t BackColor() const { return backColor_; }
  void setBackColor(std::int32_t colour);
  int tabIndex() const { return tabIndex_; }

 private:
  String caption_;
  std::int32_t backColor_;
  int tabIndex_;
};

inline constexpr std::int32_t kLightGrey = 0xC0C0C0;

class Surface {
 public:
  Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  Label Ueberschrift;
  Label KommBeschriftung;
  Label KommText;
  Label FehlerBeschriftung;
  Label FehlerText;
  Shape ShapeKomm;
  Button CommandReset;
  Button CommandLevel;
  Button CommandLogFile;
  Button CommandTest;

  static constexpr std::int32_t kWidth = 11235;
  static constexpr std::int32_t kHeight = 1140;
  static constexpr std::int32_t kBackColor = kLightGrey;

  // The control's present height in twips, as the host has sized it.
  float height() const { return height_; }
  void setHeight(float twips);

  void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
  void notifyChanged();

 private:
  float height_ = static_cast<float>(kHeight);
  std::function<void()> onChange_;
};

}  // namespace kw

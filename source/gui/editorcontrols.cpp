// SPDX-License-Identifier: GPL-3.0-or-later
// The helpers that build, style and place each kind of control, and the
// loop that places them all.

#include "plugeditor.h"

#include "checkbox.h"
#include "creditview.h"
#include "editorlayout.h"
#include "knob.h"
#include "optionmenu.h"
#include "parametertag.h"
#include "splashlabel.h"

#include "parameter/parameterblock.h"
#include "parameter/parameterconversion.h"

#include "vstgui/lib/controls/ctextlabel.h"

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

namespace {

// The value that a fresh instance holds, normalized: what Ctrl + click restores.
double defaultNormalized(int32_t tag)
{
  static const Synth::ParameterBlock defaults;
  return Synth::normalizedValue(defaults, tag);
}

} // namespace

SharedPointer<CFontDesc> PlugEditor::makeFont() const { return makeOwned<CFontDesc>("Arial", textSize, kNormalFace); }

void PlugEditor::addControls()
{
  for (const ViewPlace& place : editorLayout()) {
    switch (place.kind) {
      case ViewKind::caption: addGroupLabel(place); break;
      case ViewKind::knob: addKnob(place); break;
      case ViewKind::optionMenu: addOptionMenu(place); break;
      case ViewKind::checkBox: addCheckBox(place); break;
    }
  }
}

void PlugEditor::addGroupLabel(const ViewPlace& place)
{
  const CRect size(place.left, place.top, place.left + place.width, place.top + 20);
  auto caption = new CTextLabel(size, place.text, nullptr, 0);
  caption->setFrameWidth(frameWidth);
  caption->setFrameColor(colorBlack);
  caption->setFont(makeFont());
  caption->setFontColor(colorBlack);
  caption->setBackColor(colorWhite);
  caption->setTextTruncateMode(CTextLabel::kTruncateNone);
  // Captions take no part in the mouse: as controls they would turn a
  // Ctrl + click into an edit of their tag that would reach the host.
  caption->setMouseEnabled(false);
  frame->addView(caption);
}

void PlugEditor::addKnob(const ViewPlace& place)
{
  const CRect size(place.left, place.top, place.left + place.width, place.top + place.width);
  auto knob = new Knob(size, this, place.tag);
  knob->setArcWidth(8);
  knob->setHighlightColor(colorBlue);
  showControllerValue(*knob);
  knob->setDefaultValue(static_cast<float>(defaultNormalized(place.tag)));
  frame->addView(knob);

  const CRect nameSize(size.left - 15, size.bottom, size.right + 15, size.bottom + 30);
  auto label = new CTextLabel(nameSize, place.text, nullptr, CParamDisplay::kNoFrame);
  label->setFont(makeFont());
  label->setFontColor(colorBlack);
  label->setBackColor(colorWhite);
  label->setTextTruncateMode(CTextLabel::kTruncateNone);
  // Neighbouring labels overlap by 10 pixels; a painted background would cut
  // off the end of a long name on the left ("Key->Cut"). The window behind
  // is white anyway.
  label->setTransparency(true);
  label->setMouseEnabled(false);
  frame->addView(label);
}

void PlugEditor::addCheckBox(const ViewPlace& place)
{
  const CRect size(place.left, place.top, place.left + 100, place.top + 20);
  auto box = new CheckBox(size, this, place.tag, place.text, nullptr, CCheckBox::kAutoSizeToFit);
  box->setFont(makeFont());
  box->setFontColor(colorBlack);
  box->setBoxFrameColor(colorBlack);
  box->setBoxFillColor(colorWhite);
  box->setCheckMarkColor(colorBlue);
  box->sizeToFit();
  showControllerValue(*box);
  // Every CControl resets to its default value on Ctrl + click; without the
  // parameter's own default that would be 0.5, half on.
  box->setDefaultValue(static_cast<float>(defaultNormalized(place.tag)));
  frame->addView(box);
}

void PlugEditor::addOptionMenu(const ViewPlace& place)
{
  const CRect size(place.left, place.top, place.left + place.width, place.top + 20);
  auto menu = new OptionMenu(size, this, place.tag, nullptr, nullptr, COptionMenu::kCheckStyle);
  for (const char* item : place.items) menu->addEntry(item);
  menu->setFont(makeFont());
  menu->setFontColor(colorBlack);
  menu->setBackColor(colorWhite);
  menu->setDefaultFrameColor(colorBlack);
  menu->setHighlightColor(colorBlue);
  // After the entries exist: the menu's range is 0 to k - 1 for k items.
  showControllerValue(*menu);
  // The Ctrl + click reset of every CControl works in the menu's own units,
  // the item index; left at 0.5 it would select the second item.
  menu->setDefaultValue(static_cast<float>(defaultNormalized(place.tag) * menu->getMax()));
  frame->addView(menu);
}

void PlugEditor::addSplashScreen()
{
  auto credits = new CreditView(creditRect, nullptr, noParameterTag, nullptr);
  // The splash label owns the credit view from here on; the view enters the
  // frame only while it is shown.
  auto label = new SplashLabel(splashRect, this, noParameterTag, credits);
  label->setHighlightColor(colorOrange);
  credits->setListener(label);
  frame->addView(label);
  splash = label;
}

} // namespace Vst
} // namespace Steinberg

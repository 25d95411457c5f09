// The helpers that build, style and place each kind of control.

#include "plugeditor.h"

#include "checkbox.h"
#include "creditview.h"
#include "knob.h"
#include "optionmenu.h"
#include "splashlabel.h"

#include "parameter/parameterblock.h"
#include "parameter/parameterconversion.h"

#include "vstgui/lib/controls/ctextlabel.h"

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

namespace {

// The value that a fresh instance holds, normalized: what Ctrl + click restores.
double defaultNormalized (int32_t tag)
{
	static const Synth::ParameterBlock defaults;
	return Synth::normalizedValue (defaults, tag);
}

} // namespace

SharedPointer<CFontDesc> PlugEditor::makeFont () const
{
	return makeOwned<CFontDesc> ("Arial", textSize, kNormalFace);
}

float PlugEditor::currentValue (int32_t tag) const
{
	return static_cast<float> (getController ()->getParamNormalized (tag));
}

void PlugEditor::addGroupLabel (double left, double top, double width, const char* text)
{
	auto caption = new CTextLabel (CRect (left, top, left + width, top + labelHeight), text, nullptr, 0);
	caption->setFrameWidth (frameWidth);
	caption->setFrameColor (colorBlack);
	caption->setFont (makeFont ());
	caption->setFontColor (colorBlack);
	caption->setBackColor (colorWhite);
	caption->setTextTruncateMode (CTextLabel::kTruncateNone);
	// Captions take no part in the mouse: as controls they would turn a
	// Ctrl + click into an edit of their tag that would reach the host.
	caption->setMouseEnabled (false);
	frame->addView (caption);
}

void PlugEditor::addKnob (double left, double top, double width, const CColor& highlight,
                          const char* name, int32_t tag)
{
	auto knob = new Knob (CRect (left + 5, top, left + width - 5, top + width - 10), this, tag);
	knob->setArcWidth (8);
	knob->setHighlightColor (highlight);
	knob->setValueNormalized (currentValue (tag));
	knob->setDefaultValue (static_cast<float> (defaultNormalized (tag)));
	frame->addView (knob);

	auto label = new CTextLabel (CRect (left - 10, top + width - 10, left + width + 10, top + width + 20),
	                             name, nullptr, CParamDisplay::kNoFrame);
	label->setFont (makeFont ());
	label->setFontColor (colorBlack);
	label->setBackColor (colorWhite);
	label->setTextTruncateMode (CTextLabel::kTruncateNone);
	// Neighbouring labels overlap by 10 pixels; a painted background would cut
	// off the end of a long name on the left ("Key->Cut"). The window behind
	// is white anyway.
	label->setTransparency (true);
	label->setMouseEnabled (false);
	frame->addView (label);
}

void PlugEditor::addCheckBox (double left, double top, const char* title, int32_t tag, int32_t style)
{
	auto box = new CheckBox (CRect (left, top, left + 100, top + 20), this, tag, title, nullptr, style);
	box->setFont (makeFont ());
	box->setFontColor (colorBlack);
	box->setBoxFrameColor (colorBlack);
	box->setBoxFillColor (colorWhite);
	box->setCheckMarkColor (colorBlue);
	box->sizeToFit ();
	box->setValueNormalized (currentValue (tag));
	// Every CControl resets to its default value on Ctrl + click; without the
	// parameter's own default that would be 0.5, half on.
	box->setDefaultValue (static_cast<float> (defaultNormalized (tag)));
	frame->addView (box);
}

void PlugEditor::addOptionMenu (double left, double top, double width, int32_t tag, ItemList items)
{
	auto menu = new OptionMenu (CRect (left, top, left + width, top + 20), this, tag, nullptr, nullptr,
	                            COptionMenu::kCheckStyle);
	for (const char* item : items)
		menu->addEntry (item);
	menu->setFont (makeFont ());
	menu->setFontColor (colorBlack);
	menu->setBackColor (colorWhite);
	menu->setDefaultFrameColor (colorBlack);
	menu->setHighlightColor (colorBlue);
	// After the entries exist: the menu's range is 0 to k - 1 for k items.
	menu->setValueNormalized (currentValue (tag));
	// The Ctrl + click reset of every CControl works in the menu's own units,
	// the item index; left at 0.5 it would select the second item.
	menu->setDefaultValue (static_cast<float> (defaultNormalized (tag) * menu->getMax ()));
	frame->addView (menu);
}

void PlugEditor::addOscillatorSection (const char* caption, double x, double y, const OscillatorIds& ids)
{
	addGroupLabel (x, y, 2 * knobX, caption);

	const double gainTop = y + labelHeight + 10;
	addKnob (x + margin + knobX / 2, gainTop, knobWidth, colorBlue, "Gain", ids.gain);

	const double tuneTop = gainTop + knobY;
	addKnob (x + margin, tuneTop, knobWidth, colorBlue, "Semi", ids.semi);
	addKnob (x + margin + knobX, tuneTop, knobWidth, colorBlue, "Cent", ids.cent);

	const double syncTop = tuneTop + knobY;
	addKnob (x + (2 * knobX - 2 * knobHeight) / 2, syncTop, 2 * knobHeight, colorBlue, "Sync", ids.sync);

	const double syncTypeTop = syncTop + 2 * knobHeight + labelY - 10;
	addOptionMenu (x, syncTypeTop, 2 * knobX, ids.syncType,
	               {"Off", "Ratio", "Fixed-Master", "Fixed-Slave"});
	const double ptrOrderTop = syncTypeTop + labelY - margin;
	addOptionMenu (x, ptrOrderTop, 2 * knobX, ids.ptrOrder,
	               {"Order 0", "Order 1", "Order 2", "Order 3", "Order 4", "Order 5", "Order 6",
	                "Order 7", "Order 8", "Order 9", "Order 10", "Sin"});

	const double phaseTop = ptrOrderTop + labelY;
	addKnob (x + margin, phaseTop, knobWidth, colorBlue, "Phase", ids.phase);
	addCheckBox (x + margin + knobX, phaseTop + (knobHeight - labelHeight) / 2, "Lock", ids.phaseLock,
	             CCheckBox::kAutoSizeToFit);
}

void PlugEditor::addSplashScreen (const CRect& splashRect, const CRect& creditRect)
{
	auto credits = new CreditView (creditRect, nullptr, 0, nullptr);
	// The splash label owns the credit view from here on; the view enters the
	// frame only while it is shown.
	auto splash = new SplashLabel (splashRect, this, -666, credits);
	splash->setHighlightColor (colorOrange);
	credits->setListener (splash);
	frame->addView (splash);
}

} // namespace Vst
} // namespace Steinberg

// The editor's layout as the frame holds it: every control with its class,
// rectangle, tag, text and default, in creation (and so drawing) order.

#include "editortesting.h"

#include "gui/checkbox.h"
#include "gui/knob.h"
#include "gui/optionmenu.h"
#include "gui/splashlabel.h"

#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/lib/platform/iplatformfont.h"

#include <set>
#include <string>

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

enum class Kind
{
	caption,
	knob,
	optionMenu,
	checkBox,
	splashLabel
};

struct Entry
{
	Kind kind;
	int32_t tag;   // -1 for captions
	const char* text;
	CRect rect;    // for check boxes: as created, before they fit their title
	CRect label;   // knobs only
	float defaultValue; // knobs only
};

const std::vector<std::string> syncTypes {"Off", "Ratio", "Fixed-Master", "Fixed-Slave"};
const std::vector<std::string> ptrOrders {"Order 0", "Order 1", "Order 2", "Order 3",
                                          "Order 4", "Order 5", "Order 6", "Order 7",
                                          "Order 8", "Order 9", "Order 10", "Sin"};
const std::vector<std::string> filterTypes {"LP", "HP", "BP", "Notch", "Bypass"};
const std::vector<std::string> filterShapers {"HardClip", "Tanh", "ShaperA", "ShaperB"};

Entry caption (const char* text, CRect r) { return {Kind::caption, -1, text, r, {}, 0}; }
Entry knob (int32_t tag, const char* text, CRect r, CRect label, float def)
{
	return {Kind::knob, tag, text, r, label, def};
}
Entry menu (int32_t tag, CRect r) { return {Kind::optionMenu, tag, nullptr, r, {}, 0}; }
Entry box (int32_t tag, const char* text, CRect r) { return {Kind::checkBox, tag, text, r, {}, 0}; }

// The layout, in creation order.
const std::vector<Entry> layout {
	caption ("Osc1", {10, 10, 130, 30}),
	knob (1, "Gain", {50, 40, 90, 80}, {35, 80, 105, 110}, 1.0f),
	knob (2, "Semi", {20, 110, 60, 150}, {5, 150, 75, 180}, 0.5f),
	knob (3, "Cent", {80, 110, 120, 150}, {65, 150, 135, 180}, 0.5f),
	knob (4, "Sync", {35, 180, 105, 250}, {20, 250, 120, 280}, 0.0625f),
	menu (5, {10, 280, 130, 300}),
	menu (6, {10, 305, 130, 325}),
	knob (7, "Phase", {20, 335, 60, 375}, {5, 375, 75, 405}, 0.0f),
	box (8, "Lock", {75, 345, 175, 365}),
	caption ("Osc2", {140, 10, 260, 30}),
	knob (9, "Gain", {180, 40, 220, 80}, {165, 80, 235, 110}, 1.0f),
	knob (10, "Semi", {150, 110, 190, 150}, {135, 150, 205, 180}, 0.5f),
	knob (11, "Cent", {210, 110, 250, 150}, {195, 150, 265, 180}, 0.5f),
	knob (12, "Sync", {165, 180, 235, 250}, {150, 250, 250, 280}, 0.0625f),
	menu (13, {140, 280, 260, 300}),
	menu (14, {140, 305, 260, 325}),
	knob (16, "Phase", {150, 335, 190, 375}, {135, 375, 205, 405}, 0.0f),
	box (17, "Lock", {205, 345, 305, 365}),
	box (15, "Invert", {205, 365, 305, 385}),
	caption ("Modulation", {10, 405, 260, 425}),
	knob (18, "Osc1->Sync1", {20, 435, 85, 500}, {5, 500, 100, 530}, 0.0f),
	knob (19, "Osc1->Freq2", {105, 435, 170, 500}, {90, 500, 185, 530}, 0.0f),
	knob (20, "Osc2->Sync1", {190, 435, 255, 500}, {175, 500, 270, 530}, 0.0f),
	caption ("Modulation", {280, 10, 640, 30}),
	knob (42, "Attack", {285, 40, 325, 80}, {270, 80, 340, 110}, 0.0f),
	knob (43, "Curve", {345, 40, 385, 80}, {330, 80, 400, 110}, 0.5f),
	knob (44, "To Freq1", {405, 40, 445, 80}, {390, 80, 460, 110}, 0.0f),
	knob (45, "To Sync1", {465, 40, 505, 80}, {450, 80, 520, 110}, 0.0f),
	knob (46, "To Freq2", {525, 40, 565, 80}, {510, 80, 580, 110}, 0.0f),
	knob (47, "To Sync2", {585, 40, 625, 80}, {570, 80, 640, 110}, 0.0f),
	knob (48, "LFO", {285, 110, 325, 150}, {270, 150, 340, 180}, 0.5f),
	knob (49, "NoiseMix", {345, 110, 385, 150}, {330, 150, 400, 180}, 0.01f),
	knob (50, "To Freq1", {405, 110, 445, 150}, {390, 150, 460, 180}, 0.0f),
	knob (51, "To Sync1", {465, 110, 505, 150}, {450, 150, 520, 180}, 0.0f),
	knob (52, "To Freq2", {525, 110, 565, 150}, {510, 150, 580, 180}, 0.0f),
	knob (53, "To Sync2", {585, 110, 625, 150}, {570, 150, 640, 180}, 0.0f),
	caption ("Gain", {280, 185, 640, 205}),
	knob (21, "Gain", {285, 215, 325, 255}, {270, 255, 340, 285}, 0.5f),
	knob (22, "A", {345, 215, 385, 255}, {330, 255, 400, 285}, 0.05f),
	knob (23, "D", {405, 215, 445, 255}, {390, 255, 460, 285}, 0.5f),
	knob (24, "S", {465, 215, 505, 255}, {450, 255, 520, 285}, 0.5f),
	knob (25, "R", {525, 215, 565, 255}, {510, 255, 580, 285}, 0.1f),
	knob (26, "Curve", {585, 215, 625, 255}, {570, 255, 640, 285}, 0.0f),
	caption ("Filter", {280, 290, 510, 310}),
	box (31, "Dirty Buffer", {520, 290, 620, 310}),
	knob (27, "Cut", {285, 320, 325, 360}, {270, 360, 340, 390}, 1.0f),
	knob (28, "Res", {345, 320, 385, 360}, {330, 360, 400, 390}, 0.5f),
	knob (29, "Feed", {405, 320, 445, 360}, {390, 360, 460, 390}, 0.0f),
	knob (30, "Sat", {465, 320, 505, 360}, {450, 360, 520, 390}, 0.3f),
	menu (32, {520, 320, 620, 340}),
	menu (33, {520, 350, 620, 370}),
	knob (34, "A", {285, 390, 325, 430}, {270, 430, 340, 460}, 0.0f),
	knob (35, "D", {345, 390, 385, 430}, {330, 430, 400, 460}, 0.5f),
	knob (36, "S", {405, 390, 445, 430}, {390, 430, 460, 460}, 0.0f),
	knob (37, "R", {465, 390, 505, 430}, {450, 430, 520, 460}, 0.5f),
	knob (38, "To Cut", {525, 390, 565, 430}, {510, 430, 580, 460}, 0.5f),
	knob (39, "To Res", {585, 390, 625, 430}, {570, 430, 640, 460}, 0.0f),
	knob (40, "Key->Cut", {285, 460, 325, 500}, {270, 500, 340, 530}, 0.5f),
	knob (41, "Key->Feed", {345, 460, 385, 500}, {330, 500, 400, 530}, 0.5f),
	{Kind::splashLabel, -666, nullptr, {415, 470, 625, 510}, {}, 0},
};

const std::vector<std::string>& itemsOf (int32_t tag)
{
	switch (tag)
	{
		case 5:
		case 13: return syncTypes;
		case 6:
		case 14: return ptrOrders;
		case 32: return filterTypes;
		default: return filterShapers;
	}
}

// A value for every parameter that no control shows by default: knobs get
// one of their own, menus the last item but one, switches on.
double distinctValue (int32_t tag)
{
	switch (tag)
	{
		case 5: case 13: case 33: return 2.0 / 3.0;
		case 6: case 14: return 10.0 / 11.0;
		case 32: return 3.0 / 4.0;
		case 8: case 15: case 17: case 31: return 1.0;
		default: return 0.01 * tag + 0.2;
	}
}

::testing::AssertionResult sameRect (const CRect& expected, const CRect& actual)
{
	if (expected == actual)
		return ::testing::AssertionSuccess ();
	return ::testing::AssertionFailure ()
	       << "expected (" << expected.left << ", " << expected.top << ", " << expected.right << ", "
	       << expected.bottom << "), got (" << actual.left << ", " << actual.top << ", "
	       << actual.right << ", " << actual.bottom << ")";
}

void expectEditorFont (const CFontDesc* font)
{
	ASSERT_NE (nullptr, font);
	EXPECT_EQ (std::string ("Arial"), font->getName ().getString ());
	EXPECT_EQ (12.0, font->getSize ());
	EXPECT_EQ (kNormalFace, font->getStyle ());
}

class LayoutTest : public EditorTest
{
protected:
	// Checks the frame's children against the table, one entry (a knob: two
	// children) at a time; `value` gives what each control must show.
	void expectLayout (const std::function<double (int32_t)>& value)
	{
		const auto views = children ();
		size_t next = 0;
		auto take = [&] () -> CView* { return next < views.size () ? views[next++] : nullptr; };
		for (const auto& entry : layout)
		{
			SCOPED_TRACE (::testing::Message () << "tag " << entry.tag << " \""
			                                    << (entry.text ? entry.text : "") << "\"");
			CView* view = take ();
			ASSERT_NE (nullptr, view) << "the frame has too few children";
			switch (entry.kind)
			{
				case Kind::caption:
				{
					auto label = dynamic_cast<CTextLabel*> (view);
					ASSERT_NE (nullptr, label);
					EXPECT_TRUE (sameRect (entry.rect, label->getViewSize ()));
					EXPECT_EQ (std::string (entry.text), label->getText ().getString ());
					EXPECT_EQ (-1, label->getTag ());
					EXPECT_EQ (0, label->getStyle ()) << "a plain framed rectangle";
					EXPECT_EQ (2.0, label->getFrameWidth ());
					EXPECT_EQ (kBlackCColor, label->getFrameColor ());
					EXPECT_EQ (kBlackCColor, label->getFontColor ());
					EXPECT_EQ (kWhiteCColor, label->getBackColor ());
					EXPECT_EQ (CTextLabel::kTruncateNone, label->getTextTruncateMode ());
					EXPECT_EQ (kCenterText, label->getHoriAlign ());
					expectEditorFont (label->getFont ());
					break;
				}
				case Kind::knob:
				{
					auto control = dynamic_cast<Knob*> (view);
					ASSERT_NE (nullptr, control);
					EXPECT_TRUE (sameRect (entry.rect, control->getViewSize ()));
					EXPECT_EQ (entry.tag, control->getTag ());
					EXPECT_EQ (entry.defaultValue, control->getDefaultValue ());
					EXPECT_EQ (float (value (entry.tag)), control->getValueNormalized ());
					EXPECT_EQ (0.f, control->getMin ());
					EXPECT_EQ (1.f, control->getMax ());

					auto name = dynamic_cast<CTextLabel*> (take ());
					ASSERT_NE (nullptr, name) << "a knob is followed by its label";
					EXPECT_TRUE (sameRect (entry.label, name->getViewSize ()));
					EXPECT_EQ (std::string (entry.text), name->getText ().getString ());
					EXPECT_EQ (-1, name->getTag ());
					EXPECT_TRUE (name->getStyle () & CParamDisplay::kNoFrame);
					EXPECT_EQ (kBlackCColor, name->getFontColor ());
					EXPECT_EQ (kWhiteCColor, name->getBackColor ());
					EXPECT_EQ (CTextLabel::kTruncateNone, name->getTextTruncateMode ());
					EXPECT_EQ (kCenterText, name->getHoriAlign ());
					expectEditorFont (name->getFont ());
					break;
				}
				case Kind::optionMenu:
				{
					auto control = dynamic_cast<OptionMenu*> (view);
					ASSERT_NE (nullptr, control);
					EXPECT_TRUE (sameRect (entry.rect, control->getViewSize ()));
					EXPECT_EQ (entry.tag, control->getTag ());
					const auto& items = itemsOf (entry.tag);
					ASSERT_EQ (int32_t (items.size ()), control->getNbEntries ());
					for (size_t i = 0; i < items.size (); ++i)
						EXPECT_EQ (items[i], control->getEntry (int32_t (i))->getTitle ().getString ());
					EXPECT_TRUE (control->isCheckStyle ());
					EXPECT_EQ (float (value (entry.tag)), control->getValueNormalized ());
					EXPECT_EQ (kBlackCColor, control->getFontColor ());
					EXPECT_EQ (kWhiteCColor, control->getBackColor ());
					EXPECT_EQ (kBlackCColor, control->getFrameColor ());
					EXPECT_EQ (1.0, control->getFrameWidth ());
					expectEditorFont (control->getFont ());
					break;
				}
				case Kind::checkBox:
				{
					auto control = dynamic_cast<CheckBox*> (view);
					ASSERT_NE (nullptr, control);
					const CRect size = control->getViewSize ();
					EXPECT_EQ (entry.rect.getTopLeft (), size.getTopLeft ());
					EXPECT_EQ (20.0, size.getHeight ());
					// Fitted to the title: the box (as wide as high), a margin and the text.
					const CCoord titleWidth = control->getFont ()->getFontPainter ()->getStringWidth (
					    nullptr, UTF8String (entry.text).getPlatformString (), true);
					EXPECT_NEAR (20.0 + 5.0 + titleWidth, size.getWidth (), 0.5);
					EXPECT_EQ (std::string (entry.text), control->getTitle ().getString ());
					EXPECT_EQ (entry.tag, control->getTag ());
					EXPECT_EQ (float (value (entry.tag)), control->getValueNormalized ());
					EXPECT_EQ (kBlackCColor, control->getFontColor ());
					EXPECT_EQ (kBlackCColor, control->getBoxFrameColor ());
					EXPECT_EQ (kWhiteCColor, control->getBoxFillColor ());
					EXPECT_EQ (CColor (11, 164, 241, 255), control->getCheckMarkColor ());
					EXPECT_EQ (1.0, control->getFrameWidth ());
					expectEditorFont (control->getFont ());
					break;
				}
				case Kind::splashLabel:
				{
					auto control = dynamic_cast<SplashLabel*> (view);
					ASSERT_NE (nullptr, control);
					EXPECT_TRUE (sameRect (entry.rect, control->getViewSize ()));
					EXPECT_EQ (-666, control->getTag ());
					break;
				}
			}
			if (auto control = dynamic_cast<CControl*> (view); control && entry.kind != Kind::caption)
			{
				EXPECT_EQ (dynamic_cast<IControlListener*> (this->view.get ()), control->getListener ());
			}
		}
		EXPECT_EQ (views.size (), next) << "the frame has more children than the layout";
	}
};

TEST_F (LayoutTest, framesEveryControlInItsPlaceWithTheControllersDefaults)
{
	openEditor ();
	expectLayout ([&] (int32_t tag) { return controller->getParamNormalized (tag); });
}

TEST_F (LayoutTest, countsOfEachKindAndNoControlForBypass)
{
	openEditor ();
	int captions = 0, knobs = 0, labels = 0, menus = 0, boxes = 0, splashes = 0;
	for (auto view : children ())
	{
		if (dynamic_cast<Knob*> (view))
			++knobs;
		else if (dynamic_cast<OptionMenu*> (view))
			++menus;
		else if (dynamic_cast<CheckBox*> (view))
			++boxes;
		else if (dynamic_cast<SplashLabel*> (view))
			++splashes;
		else if (auto label = dynamic_cast<CTextLabel*> (view))
			++((label->getStyle () & CParamDisplay::kNoFrame) ? labels : captions);
		auto control = dynamic_cast<CControl*> (view);
		ASSERT_NE (nullptr, control);
		EXPECT_NE (0, control->getTag ()) << "Bypass has no control";
	}
	EXPECT_EQ (6, captions);
	EXPECT_EQ (43, knobs);
	EXPECT_EQ (43, labels);
	EXPECT_EQ (6, menus);
	EXPECT_EQ (4, boxes);
	EXPECT_EQ (1, splashes);
	EXPECT_EQ (103u, children ().size ());
}

TEST_F (LayoutTest, showsTheControllersValuesAtOpeningAndAgainAtReopening)
{
	for (int32_t tag = 1; tag < 54; ++tag)
		controller->setParamNormalized (tag, distinctValue (tag));
	openEditor ();
	expectLayout (distinctValue);

	// Values that change while the editor is open (automation, a loaded
	// state) are not followed...
	for (int32_t tag = 1; tag < 54; ++tag)
		controller->setParamNormalized (tag, controller->getParameterObject (tag)->getInfo ().defaultNormalizedValue);
	expectLayout (distinctValue);

	// ...until the editor is opened again.
	ASSERT_EQ (kResultOk, view->removed ());
	ASSERT_EQ (kResultOk, view->attached (window->parentHandle (), kPlatformTypeX11EmbedWindowID));
	expectLayout ([&] (int32_t tag) { return controller->getParamNormalized (tag); });
}

TEST_F (LayoutTest, theMenusShowTheirParametersItemWithACheckMark)
{
	struct Case
	{
		int32_t tag;
		double value;
		const char* shown;
	};
	const Case cases[] = {
		{6, 7.0 / 11.0, "Order 7"}, {6, 1.0, "Sin"}, {6, 0.0, "Order 0"},
		{5, 1.0 / 3.0, "Ratio"},    {32, 0.75, "Notch"}, {33, 1.0, "ShaperB"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.shown);
		controller->setParamNormalized (c.tag, c.value);
		openEditor ();
		auto menu = dynamic_cast<OptionMenu*> (controlWithTag (c.tag));
		ASSERT_NE (nullptr, menu);
		EXPECT_EQ (std::string (c.shown), menu->getCurrent ()->getTitle ().getString ());

		// The pop-up list marks the current entry, and only that one.
		click (menu->getViewSize ().getCenter ());
		ASSERT_NE (nullptr, frame ()->getModalView ()) << "the pop-up list is open";
		for (int32_t i = 0; i < menu->getNbEntries (); ++i)
			EXPECT_EQ (i == menu->getCurrentIndex (), menu->isCheckEntry (i)) << "entry " << i;
		closeEditor ();
	}
}

TEST_F (LayoutTest, everyTextControlHasAFontOfItsOwnThatGoesWithIt)
{
	openEditor ();
	std::vector<SharedPointer<CFontDesc>> fonts;
	for (auto view : children ())
	{
		CFontDesc* font = nullptr;
		if (auto box = dynamic_cast<CCheckBox*> (view))
			font = box->getFont ();
		else if (auto display = dynamic_cast<CParamDisplay*> (view))
			font = display->getFont ();
		if (font)
			fonts.emplace_back (font); // one more reference: ours
	}
	// 6 captions, 43 labels, 6 menus and 4 check boxes.
	ASSERT_EQ (59u, fonts.size ());
	std::set<CFontDesc*> distinct;
	for (auto& font : fonts)
	{
		distinct.insert (font.get ());
		EXPECT_EQ (2, font->getNbReference ()) << "the control's reference and ours";
	}
	EXPECT_EQ (fonts.size (), distinct.size ());

	closeEditor ();
	for (auto& font : fonts)
		EXPECT_EQ (1, font->getNbReference ()) << "only ours is left once the editor is closed";
}

} // namespace
} // namespace ZembrelTest

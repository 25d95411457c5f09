// Where every control of the editor goes. Creation order is the frame's
// child order and so the drawing order: later views lie on top.

#include "plugeditor.h"

#include "parameter/parameterid.h"

#include "vstgui/lib/controls/cbuttons.h"

namespace Steinberg {
namespace Vst {

using ID = Synth::ParameterID;

namespace {
constexpr int32_t tag (ID id) { return Synth::idNumber (id); }
} // namespace

void PlugEditor::addControls ()
{
	// Three columns: oscillator 1 (and the FM group below both oscillators),
	// oscillator 2, then modulation, gain and filter.
	const double oscillatorWidth = 2 * knobWidth + 4 * margin;
	const double column1 = 10;
	const double column2 = column1 + oscillatorWidth + 10;
	const double column3 = column2 + oscillatorWidth + 20;
	const double sectionTop = 10;

	addOscillatorSection ("Osc1", column1, sectionTop,
	                      {tag (ID::osc1Gain), tag (ID::osc1Semi), tag (ID::osc1Cent), tag (ID::osc1Sync), tag (ID::osc1SyncType), tag (ID::osc1PTROrder),
	                       tag (ID::osc1Phase), tag (ID::osc1PhaseLock)});
	addOscillatorSection ("Osc2", column2, sectionTop,
	                      {tag (ID::osc2Gain), tag (ID::osc2Semi), tag (ID::osc2Cent), tag (ID::osc2Sync), tag (ID::osc2SyncType), tag (ID::osc2PTROrder),
	                       tag (ID::osc2Phase), tag (ID::osc2PhaseLock)});

	// The bottom of an oscillator section's phase row.
	const double oscillatorBottom = 2 * knobY + 4 * labelY + 2 * knobHeight - margin;
	// One caption height below oscillator 2's "Lock" box.
	addCheckBox (column2 + margin + knobX,
	             (knobHeight - labelHeight) / 2 + oscillatorBottom + labelY - 10, "Invert",
	             tag (ID::osc2Invert), VSTGUI::CCheckBox::kAutoSizeToFit);

	// Frequency modulation between the oscillators, under both of them.
	const double fmTop = oscillatorBottom + knobY;
	const double fmKnobWidth = 1.5 * knobWidth;
	addGroupLabel (column1, fmTop, 2 * oscillatorWidth + 10, "Modulation");
	const double fmLeft = margin + 10;
	addKnob (fmLeft, fmTop + labelY, fmKnobWidth, colorBlue, "Osc1->Sync1", tag (ID::fmOsc1ToSync1));
	addKnob (fmLeft + fmKnobWidth + 10, fmTop + labelY, fmKnobWidth, colorBlue, "Osc1->Freq2",
	         tag (ID::fmOsc1ToFreq2));
	addKnob (fmLeft + 2 * fmKnobWidth + 20, fmTop + labelY, fmKnobWidth, colorBlue, "Osc2->Sync1",
	         tag (ID::fmOsc2ToSync1));

	struct RowKnob
	{
		const char* name;
		int32_t id;
	};
	auto addRow = [&] (double top, std::initializer_list<RowKnob> knobs) {
		double left = column3;
		for (const auto& knob : knobs)
		{
			addKnob (left, top, knobWidth, colorBlue, knob.name, knob.id);
			left += knobX;
		}
	};

	// Modulation envelope and LFO with noise.
	addGroupLabel (column3, sectionTop, 6 * knobX, "Modulation");
	const double modEnvTop = labelY + 10;
	addRow (modEnvTop, {{"Attack", tag (ID::modEnvAttack)},
	                    {"Curve", tag (ID::modEnvCurve)},
	                    {"To Freq1", tag (ID::modEnvToFreq1)},
	                    {"To Sync1", tag (ID::modEnvToSync1)},
	                    {"To Freq2", tag (ID::modEnvToFreq2)},
	                    {"To Sync2", tag (ID::modEnvToSync2)}});
	const double lfoTop = modEnvTop + knobY;
	addRow (lfoTop, {{"LFO", tag (ID::lfoFrequency)},
	                 {"NoiseMix", tag (ID::modNoise)},
	                 {"To Freq1", tag (ID::lfoToFreq1)},
	                 {"To Sync1", tag (ID::lfoToSync1)},
	                 {"To Freq2", tag (ID::lfoToFreq2)},
	                 {"To Sync2", tag (ID::lfoToSync2)}});

	// Gain envelope.
	const double gainCaptionTop = lfoTop + knobY + margin;
	addGroupLabel (column3, gainCaptionTop, 6 * knobX, "Gain");
	const double gainTop = gainCaptionTop + labelY;
	addRow (gainTop, {{"Gain", tag (ID::gain)},
	                  {"A", tag (ID::gainAttack)},
	                  {"D", tag (ID::gainDecay)},
	                  {"S", tag (ID::gainSustain)},
	                  {"R", tag (ID::gainRelease)},
	                  {"Curve", tag (ID::gainEnvCurve)}});

	// Filter: its tone row with the two menus beside it, its envelope row and
	// the key tracking row.
	const double filterCaptionTop = gainTop + knobY + margin;
	const double filterMenuLeft = column3 + 4 * knobX;
	addGroupLabel (column3, filterCaptionTop, 4 * knobX - 10, "Filter");
	addCheckBox (filterMenuLeft, filterCaptionTop, "Dirty Buffer", tag (ID::dirtyBuffer),
	             VSTGUI::CCheckBox::kAutoSizeToFit);
	const double toneTop = filterCaptionTop + labelY;
	addRow (toneTop, {{"Cut", tag (ID::cutoff)}, {"Res", tag (ID::resonance)}, {"Feed", tag (ID::feedback)}, {"Sat", tag (ID::saturation)}});
	addOptionMenu (filterMenuLeft, toneTop, 100, tag (ID::filterType), {"LP", "HP", "BP", "Notch", "Bypass"});
	addOptionMenu (filterMenuLeft, toneTop + labelY, 100, tag (ID::filterShaper),
	               {"HardClip", "Tanh", "ShaperA", "ShaperB"});
	const double filterEnvTop = toneTop + knobY;
	addRow (filterEnvTop, {{"A", tag (ID::filterEnvAttack)},
	                       {"D", tag (ID::filterEnvDecay)},
	                       {"S", tag (ID::filterEnvSustain)},
	                       {"R", tag (ID::filterEnvRelease)},
	                       {"To Cut", tag (ID::cutoffAmount)},
	                       {"To Res", tag (ID::resonanceAmount)}});
	addRow (filterEnvTop + knobY, {{"Key->Cut", tag (ID::keyToCutoff)}, {"Key->Feed", tag (ID::keyToFeedback)}});
}

} // namespace Vst
} // namespace Steinberg

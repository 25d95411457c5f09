// SPDX-License-Identifier: GPL-3.0-or-later
// Where every control of the editor goes.
//
// Three columns: oscillator 1 at x = 10 (and the FM group below both
// oscillators), oscillator 2 at x = 140, then modulation, gain and filter
// at x = 280. Knobs in a row are 60 pixels apart, rows 70; an ordinary knob
// is 40 x 40, the sync knobs 70 and the FM knobs 65 on a side.

#include "editorlayout.h"

#include "parametertag.h"

#include "parameter/parametertable.h"

namespace Steinberg {
namespace Vst {

namespace {

using ID = Synth::ParameterID;

constexpr double ordinaryKnob = 40;

ViewPlace caption(const char* text, double left, double top, double width)
{
  return {ViewKind::caption, noParameterTag, text, left, top, width, {}};
}

ViewPlace knob(ID id, const char* name, double left, double top, double side = ordinaryKnob)
{
  return {ViewKind::knob, static_cast<int32_t>(id), name, left, top, side, {}};
}

// A menu of the parameter's own item names.
ViewPlace menu(ID id, double left, double top, double width)
{
  const Synth::ItemNames& items = Synth::parameterRow(id).items;
  return {ViewKind::optionMenu,
          static_cast<int32_t>(id),
          nullptr,
          left,
          top,
          width,
          {items.names, static_cast<size_t>(items.count)}};
}

ViewPlace checkBox(ID id, const char* title, double left, double top)
{
  return {ViewKind::checkBox, static_cast<int32_t>(id), title, left, top, 0, {}};
}

} // namespace

const std::vector<ViewPlace>& editorLayout()
{
  static const std::vector<ViewPlace> layout {
      // Oscillator 1.
      caption("Osc1", 10, 10, 120),
      knob(ID::osc1Gain, "Gain", 50, 40),
      knob(ID::osc1Semi, "Semi", 20, 110),
      knob(ID::osc1Cent, "Cent", 80, 110),
      knob(ID::osc1Sync, "Sync", 35, 180, 70),
      menu(ID::osc1SyncType, 10, 280, 120),
      menu(ID::osc1PTROrder, 10, 305, 120),
      knob(ID::osc1Phase, "Phase", 20, 335),
      checkBox(ID::osc1PhaseLock, "Lock", 75, 345),

      // Oscillator 2, and its "Invert" one caption height below "Lock".
      caption("Osc2", 140, 10, 120),
      knob(ID::osc2Gain, "Gain", 180, 40),
      knob(ID::osc2Semi, "Semi", 150, 110),
      knob(ID::osc2Cent, "Cent", 210, 110),
      knob(ID::osc2Sync, "Sync", 165, 180, 70),
      menu(ID::osc2SyncType, 140, 280, 120),
      menu(ID::osc2PTROrder, 140, 305, 120),
      knob(ID::osc2Phase, "Phase", 150, 335),
      checkBox(ID::osc2PhaseLock, "Lock", 205, 345),
      checkBox(ID::osc2Invert, "Invert", 205, 365),

      // Frequency modulation between the oscillators, under both of them.
      caption("Modulation", 10, 405, 250),
      knob(ID::fmOsc1ToSync1, "Osc1->Sync1", 20, 435, 65),
      knob(ID::fmOsc1ToFreq2, "Osc1->Freq2", 105, 435, 65),
      knob(ID::fmOsc2ToSync1, "Osc2->Sync1", 190, 435, 65),

      // Modulation envelope, then LFO and noise.
      caption("Modulation", 280, 10, 360),
      knob(ID::modEnvAttack, "Attack", 285, 40),
      knob(ID::modEnvCurve, "Curve", 345, 40),
      knob(ID::modEnvToFreq1, "To Freq1", 405, 40),
      knob(ID::modEnvToSync1, "To Sync1", 465, 40),
      knob(ID::modEnvToFreq2, "To Freq2", 525, 40),
      knob(ID::modEnvToSync2, "To Sync2", 585, 40),
      knob(ID::lfoFrequency, "LFO", 285, 110),
      knob(ID::modNoise, "NoiseMix", 345, 110),
      knob(ID::lfoToFreq1, "To Freq1", 405, 110),
      knob(ID::lfoToSync1, "To Sync1", 465, 110),
      knob(ID::lfoToFreq2, "To Freq2", 525, 110),
      knob(ID::lfoToSync2, "To Sync2", 585, 110),

      // Gain envelope.
      caption("Gain", 280, 185, 360),
      knob(ID::gain, "Gain", 285, 215),
      knob(ID::gainAttack, "A", 345, 215),
      knob(ID::gainDecay, "D", 405, 215),
      knob(ID::gainSustain, "S", 465, 215),
      knob(ID::gainRelease, "R", 525, 215),
      knob(ID::gainEnvCurve, "Curve", 585, 215),

      // Filter: its tone row with the two menus beside it, its envelope row
      // and the key tracking row.
      caption("Filter", 280, 290, 230),
      checkBox(ID::dirtyBuffer, "Dirty Buffer", 520, 290),
      knob(ID::cutoff, "Cut", 285, 320),
      knob(ID::resonance, "Res", 345, 320),
      knob(ID::feedback, "Feed", 405, 320),
      knob(ID::saturation, "Sat", 465, 320),
      menu(ID::filterType, 520, 320, 100),
      menu(ID::filterShaper, 520, 350, 100),
      knob(ID::filterEnvAttack, "A", 285, 390),
      knob(ID::filterEnvDecay, "D", 345, 390),
      knob(ID::filterEnvSustain, "S", 405, 390),
      knob(ID::filterEnvRelease, "R", 465, 390),
      knob(ID::cutoffAmount, "To Cut", 525, 390),
      knob(ID::resonanceAmount, "To Res", 585, 390),
      knob(ID::keyToCutoff, "Key->Cut", 285, 460),
      knob(ID::keyToFeedback, "Key->Feed", 345, 460),
  };
  return layout;
}

} // namespace Vst
} // namespace Steinberg

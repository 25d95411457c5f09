// SPDX-License-Identifier: GPL-3.0-or-later
// Voice::process (voice.cpp) in lanes, the parts that belong to the voice
// itself: the oscillators' frequencies and FM routes (steps 2 and 3), the
// gain curve and the mix (steps 5 and 6). The components' steps are in
// their own files; the passes in voicebankprocess.cpp put them in order.
//
// Included once per SIMD target (Highway's per-target include pattern).

#if defined(ZEMBREL_LANE_VOICE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEMBREL_LANE_VOICE_INL_H_
#undef ZEMBREL_LANE_VOICE_INL_H_
#else
#define ZEMBREL_LANE_VOICE_INL_H_
#endif

#include "chunklanes-inl.h"
#include "lanemath-inl.h"
#include "oscillator-inl.h"
#include "standardhyperbolic-inl.h"

#include "../voiceinputs.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// Steps 2 and 3 of a vector of lanes up to the waveforms: both
// oscillators' steps, each fed the previous sample's outputs through the FM
// routes.
template <bool All, class L, class V = hn::Vec<typename L::Tag>>
HWY_INLINE void voiceOscillatorSteps(const L& lanes, const VoiceBank::Constants& c, hn::Mask<typename L::Tag> active,
                                     const VoiceInputs& in, const OscillatorControlLanes& osc1,
                                     const OscillatorControlLanes& osc2, V e, bool eZero,
                                     OscillatorWaveOf<typename L::Tag>& wave1, OscillatorWaveOf<typename L::Tag>& wave2)
{
  const typename L::Tag d;
  const V zero = hn::Zero(d);
  // One multiplication, exactly the note frequency while the bend is centred.
  const V noteFrequency = hn::Mul(lanes.load([](VoiceLaneState& s) { return s.frequency; }), hn::Set(d, in.pitchBend));
  const V last1 = lanes.load([](VoiceLaneState& s) { return s.oscLast[0]; });
  const V last2 = lanes.load([](VoiceLaneState& s) { return s.oscLast[1]; });
  const V scale = hn::Set(d, c.fmScale);
  const V syncFm1 = hn::Mul(
      hn::Add(hn::Mul(hn::Set(d, in.fmOsc1ToSync1), last1), hn::Mul(hn::Set(d, in.fmOsc2ToSync1), last2)), scale);
  const V phaseFm2 = hn::Mul(hn::Mul(hn::Set(d, in.fmOsc1ToFreq2), last1), scale);
  wave1 = oscillatorAdvance<All>(lanes, c, 0, active, osc1, e, eZero, noteFrequency, zero, syncFm1);
  wave2 = oscillatorAdvance<All>(lanes, c, 1, active, osc2, e, eZero, noteFrequency, phaseFm2, zero);
}

// Steps 2 and 3 of a vector of lanes from the waveforms on: both outputs,
// kept for the next sample's FM and written to the scratch's o1 and o2 of
// sample j.
template <bool All, class L, class V = hn::Vec<typename L::Tag>>
HWY_INLINE void voiceOscillatorOutputs(const L& lanes, size_t j, hn::Mask<typename L::Tag> active,
                                       const OscillatorWaveOf<typename L::Tag>& wave1,
                                       const OscillatorWaveOf<typename L::Tag>& wave2, V waveform1, V waveform2)
{
  const V o1 = oscillatorOutput<All>(lanes, 0, active, wave1, waveform1);
  const V o2 = oscillatorOutput<All>(lanes, 1, active, wave2, waveform2);
  lanes.template store<All>([](VoiceLaneState& s) { return s.oscLast[0]; }, active, o1);
  lanes.template store<All>([](VoiceLaneState& s) { return s.oscLast[1]; }, active, o2);
  lanes.write([j](VoiceBankScratch& sc) { return sc.o1[j]; }, o1);
  lanes.write([j](VoiceBankScratch& sc) { return sc.o2[j]; }, o2);
}

// Steps 2 and 3 of a vector of lanes at sample j: both oscillators,
// oscillator 1 first, each fed the previous sample's outputs through the FM
// routes.
template <bool All, class L, class V = hn::Vec<typename L::Tag>>
HWY_INLINE void voiceOscillators(const L& lanes, const VoiceBank::Constants& c, size_t j,
                                 hn::Mask<typename L::Tag> active, const VoiceInputs& in,
                                 const OscillatorControlLanes& osc1, const OscillatorControlLanes& osc2, V e,
                                 bool eZero)
{
  const typename L::Tag d;
  OscillatorWaveOf<typename L::Tag> wave1, wave2;
  voiceOscillatorSteps<All>(lanes, c, active, in, osc1, osc2, e, eZero, wave1, wave2);
  voiceOscillatorOutputs<All>(lanes, j, active, wave1, wave2, waveform(d, c, osc1.order, wave1),
                              waveform(d, c, osc2.order, wave2));
}

// Steps 5 and 6 of one chunk of lanes: gain = ((tanh(3 c g) - g) c + g) *
// velocity of the gain envelope's sample g with the curve c, and the mix of
// the oscillators. Writes the gain (also to the lanes' state) and the mix.
// curveTanh: the tanh of this sample's argument where the caller computed
// it ahead, else null.
template <bool All>
HWY_INLINE void voiceGainAndMix(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF active,
                                const VoiceInputs& in, VF g, VF o1, VF o2, float* gainOut, float* mixOut,
                                const float* curveTanh = nullptr)
{
  const DI di;
  const float curve = in.gainEnvCurve;
  // tanh(+-0) is +-0, so a zero curve needs no tanh. A sustaining envelope
  // gives the same argument again: the last result, kept with its
  // argument's bits, is the library's tanh of it.
  if (curve == 0.0f) {
    // ((0 - g) * 0 + g) is g for every g >= +0 the envelope gives.
    const VF gain = hn::Mul(g, hn::Load(d, s.velocity + i));
    hn::Store(pick<All>(active, gain, hn::Load(d, s.gain + i)), d, s.gain + i);
    hn::Store(gain, d, gainOut + i);
    hn::Store(hn::Add(hn::Mul(o2, hn::Set(d, in.osc2Gain)), hn::Mul(o1, hn::Set(d, in.osc1Gain))), d, mixOut + i);
    return;
  }
  VF th = hn::Mul(hn::Set(d, 3.0f * curve), g);
  if (curveTanh) {
    const VF argument = th;
    th = hn::Load(d, curveTanh + i);
    hn::Store(pick<All>(active, argument, hn::Load(d, s.curveArgument + i)), d, s.curveArgument + i);
    hn::Store(pick<All>(active, th, hn::Load(d, s.curveTanh + i)), d, s.curveTanh + i);
  } else {
    const VF memoArgument = hn::Load(d, s.curveArgument + i);
    const MF known = hn::RebindMask(d, hn::Eq(hn::BitCast(di, th), hn::BitCast(di, memoArgument)));
    if (hn::AllTrue(d, hn::Or(hn::Not(active), known))) {
      th = hn::Load(d, s.curveTanh + i);
    } else {
      const VF argument = th;
      if (c.tanhInLanes)
        th = hn::IfThenElse(active, standardTanh(d, th), th);
      else
        th = perLane(d, active, th, [](float x) { return std::tanh(x); });
      hn::Store(pick<All>(active, argument, memoArgument), d, s.curveArgument + i);
      hn::Store(pick<All>(active, th, hn::Load(d, s.curveTanh + i)), d, s.curveTanh + i);
    }
  }
  const VF gain = hn::Mul(hn::Add(hn::Mul(hn::Sub(th, g), hn::Set(d, curve)), g), hn::Load(d, s.velocity + i));
  hn::Store(pick<All>(active, gain, hn::Load(d, s.gain + i)), d, s.gain + i);
  hn::Store(gain, d, gainOut + i);
  hn::Store(hn::Add(hn::Mul(o2, hn::Set(d, in.osc2Gain)), hn::Mul(o1, hn::Set(d, in.osc1Gain))), d, mixOut + i);
}

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#endif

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

#include "lanemath-inl.h"
#include "oscillator-inl.h"
#include "standardhyperbolic-inl.h"

#include "../voiceinputs.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

// Steps 2 and 3 of one chunk of lanes up to the waveforms: both
// oscillators' steps, each fed the previous sample's outputs through the FM
// routes.
template <bool All>
HWY_INLINE void voiceOscillatorSteps(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF active,
                                     const VoiceInputs& in, const OscillatorControlLanes& osc1,
                                     const OscillatorControlLanes& osc2, VF e, bool eZero, OscillatorWave& wave1,
                                     OscillatorWave& wave2)
{
  const VF zero = hn::Zero(d);
  // One multiplication, exactly the note frequency while the bend is centred.
  const VF noteFrequency = hn::Mul(hn::Load(d, s.frequency + i), hn::Set(d, in.pitchBend));
  const VF last1 = hn::Load(d, s.oscLast[0] + i);
  const VF last2 = hn::Load(d, s.oscLast[1] + i);
  const VF scale = hn::Set(d, c.fmScale);
  const VF syncFm1 = hn::Mul(
      hn::Add(hn::Mul(hn::Set(d, in.fmOsc1ToSync1), last1), hn::Mul(hn::Set(d, in.fmOsc2ToSync1), last2)), scale);
  const VF phaseFm2 = hn::Mul(hn::Mul(hn::Set(d, in.fmOsc1ToFreq2), last1), scale);
  wave1 = oscillatorAdvance<All>(d, s, c, 0, i, active, osc1, e, eZero, noteFrequency, zero, syncFm1);
  wave2 = oscillatorAdvance<All>(d, s, c, 1, i, active, osc2, e, eZero, noteFrequency, phaseFm2, zero);
}

// Steps 2 and 3 of one chunk of lanes from the waveforms on: both outputs,
// kept for the next sample's FM and written to o1Out and o2Out.
template <bool All>
HWY_INLINE void voiceOscillatorOutputs(D d, VoiceLaneState& s, size_t i, MF active, const OscillatorWave& wave1,
                                       const OscillatorWave& wave2, VF waveform1, VF waveform2, float* o1Out,
                                       float* o2Out)
{
  const VF o1 = oscillatorOutput<All>(d, s, 0, i, active, wave1, waveform1);
  const VF o2 = oscillatorOutput<All>(d, s, 1, i, active, wave2, waveform2);
  hn::Store(pick<All>(active, o1, hn::Load(d, s.oscLast[0] + i)), d, s.oscLast[0] + i);
  hn::Store(pick<All>(active, o2, hn::Load(d, s.oscLast[1] + i)), d, s.oscLast[1] + i);
  hn::Store(o1, d, o1Out + i);
  hn::Store(o2, d, o2Out + i);
}

// Steps 2 and 3 of one chunk of lanes: both oscillators, oscillator 1 first,
// each fed the previous sample's outputs through the FM routes. Writes the
// outputs to o1Out and o2Out.
template <bool All>
HWY_INLINE void voiceOscillators(D d, VoiceLaneState& s, const VoiceBank::Constants& c, size_t i, MF active,
                                 const VoiceInputs& in, const OscillatorControlLanes& osc1,
                                 const OscillatorControlLanes& osc2, VF e, bool eZero, float* o1Out, float* o2Out)
{
  OscillatorWave wave1, wave2;
  voiceOscillatorSteps<All>(d, s, c, i, active, in, osc1, osc2, e, eZero, wave1, wave2);
  voiceOscillatorOutputs<All>(d, s, i, active, wave1, wave2, waveform(d, c, osc1.order, wave1),
                              waveform(d, c, osc2.order, wave2), o1Out, o2Out);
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

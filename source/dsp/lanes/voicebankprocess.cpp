// SPDX-License-Identifier: GPL-3.0-or-later
// The per-sample work of a VoiceBank, compiled once per SIMD target and
// chosen at run time: the passes that put the components' lane steps in the
// order of Voice::process. Each component mirrors its scalar file in a file
// of its own (modenvelope-inl.h, oscillator-inl.h, gainenvelope-inl.h,
// filterenvelope-inl.h, filter-inl.h, voice-inl.h); every lane does the
// scalar operations in the scalar order (separate multiplies and adds, never
// a fused multiply-add), branches become masks and selects, and a lane that
// is not processed keeps its state and gives -0.0f.
//
// The samples of a span are worked in chunks of samples, pass by pass: the
// gain envelopes first (they decide which lanes are still busy at each
// sample), then the modulation envelopes, the oscillators, the gain curves
// with the filter controls, and the filters with the output. A pass only
// changes which lanes' independent work sits next to each other, so that
// the banks' long chains overlap; the passes walk the banks side by side.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/lanes/voicebankprocess.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "chunklanes-inl.h"
#include "filter-inl.h"
#include "filterenvelope-inl.h"
#include "gainenvelope-inl.h"
#include "lanemath-inl.h"
#include "modenvelope-inl.h"
#include "oscillator-inl.h"
#include "standardhyperbolic-inl.h"
#include "voice-inl.h"

#include "voicebank.h"

#include "../voice.h"

#include <cmath>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace Steinberg {
namespace Synth {
namespace HWY_NAMESPACE {

constexpr size_t chunkSamples = VoiceBankScratch::chunkSamples;
constexpr size_t maxBanks = VoiceBank::maxBanksPerCall;
static_assert(VoiceBankScratch::lanes == laneCount, "the scratch holds a bank's lanes");

// Gain envelopes: which lanes each sample of the chunk processes.
void gainEnvelopePass(const LanePass& p, size_t j0, size_t length, uint32_t* busy)
{
  const size_t n = hn::Lanes(D());
  for (size_t b = 0; b < p.bankCount; ++b) {
    VoiceBankScratch& sc = *p.scratches[b];
    for (size_t j = 0; j < length; ++j) sc.active[j] = 0;
    for (size_t i = 0; i < laneCount; i += n)
      gainEnvelopeRun(*p.states[b], *p.constants, i, length, busy[b], sc.g, sc.active);
    if (p.busyAfter)
      for (size_t j = 0; j < length; ++j)
        p.busyAfter[b * p.samples + j0 + j] = static_cast<uint8_t>(j + 1 < length ? sc.active[j + 1] : busy[b]);
  }
}

// Modulation envelopes. With every depth at zero their value reaches no
// sample (e * 0 * e is +0 for every finite e >= 0), only their freezing does;
// lanes whose value can no longer change an increment give e = 0.
void modEnvelopePass(const LanePass& p, size_t j0, size_t length, const bool* valueUsed, bool anyValueUsed)
{
  const DD dd;
  const DFD dfd;
  const size_t n = hn::Lanes(dd);
  const uint32_t full = (1u << n) - 1;
  ModEnvelopeReach reach(p.inputs + j0 * p.inputStride, p.inputStride, anyValueUsed ? length : 0);
  for (size_t b = 0; b < p.bankCount; ++b) {
    VoiceBankScratch& sc = *p.scratches[b];
    VoiceLaneState& s = *p.states[b];
    uint32_t any = 0;
    for (size_t j = 0; j < length; ++j) any |= sc.active[j];
    for (size_t i = 0; i < laneCount; i += n) {
      const uint32_t anyBits = (any >> i) & full;
      bool negligible = anyBits != 0 && anyValueUsed;
      for (size_t k = 0; k < n && negligible; ++k)
        if (anyBits & (1u << k)) negligible = modEnvelopeMayBeNegligible(s, i + k, reach);
      if (negligible) {
        alignas(64) double riseBounds[laneCount];
        modEnvelopeRiseBounds(dd, s, i, riseBounds);
        for (size_t k = 0; k < n && negligible; ++k)
          if (anyBits & (1u << k)) negligible = modEnvelopeNegligible(s, i + k, reach, length, riseBounds[k]);
      }
      // The values of lanes not processed are 0, and so are those that no
      // longer reach an increment.
      if (anyValueUsed)
        for (size_t j = 0; j < length; ++j)
          if (valueUsed[j] && (anyBits == 0 || negligible || ((sc.active[j] >> i) & full) == 0))
            hn::StoreU(hn::Zero(dfd), dfd, sc.e[j] + i);
      if (anyBits == 0) continue;
      ModEnvelopeLanes m(dd, s, i);
      const bool withoutRise = m.withoutRise(dd, maskOfBits(dd, anyBits));
      // Nobody reads the value: what matters is only whether it stays finite.
      bool finite = withoutRise;
      if (!anyValueUsed && !finite) {
        finite = true;
        for (size_t k = 0; k < n && finite; ++k)
          if (anyBits & (1u << k)) finite = modEnvelopeStaysFinite(s, i + k, length);
      }
      if (negligible) {
        ++sc.negligibleModEnvelopes;
        hn::StoreU(hn::Zero(dfd), dfd, s.modValueLast + i);
      }
      if (negligible || (finite && !anyValueUsed)) {
        // Only time and decay move, for the whole chunk.
        for (size_t j = 0; j < length; ++j) {
          const uint32_t bits = (sc.active[j] >> i) & full;
          if (bits == full)
            modEnvelopeStep<ModValue::decayOnly, true>(dd, m, hn::FirstN(dd, n));
          else if (bits != 0)
            modEnvelopeStep<ModValue::decayOnly>(dd, m, maskOfBits(dd, bits));
        }
        m.store(dd, *p.states[b]);
        continue;
      }
      uint32_t maskedBits = 0;
      MD active = maskOfBits(dd, 0);
      for (size_t j = 0; j < length; ++j) {
        const uint32_t bits = (sc.active[j] >> i) & full;
        if (bits == 0) continue;
        if (bits != maskedBits) {
          active = maskOfBits(dd, bits);
          maskedBits = bits;
        }
        if (valueUsed[j]) {
          const auto value = modEnvelopeStep<ModValue::used>(dd, m, active);
          hn::StoreU(value, dfd, sc.e[j] + i);
          hn::StoreU(value, dfd, s.modValueLast + i); // a hint: any lane's value will do
        } else if (!withoutRise)
          modEnvelopeStep<ModValue::finiteness>(dd, m, active);
        else if (bits == full)
          modEnvelopeStep<ModValue::decayOnly, true>(dd, m, active);
        else
          modEnvelopeStep<ModValue::decayOnly>(dd, m, active);
      }
      m.store(dd, *p.states[b]);
    }
  }
}

// Oscillators where an output feeds the next sample's steps (FM): then the
// waveform's chain waits for nothing else, so at each sample every chunk's
// steps come first, then the waveforms of all chunks side by side (their
// polynomials' chains overlap), then the outputs. Where the target's widest
// vector holds two chunks, the chunks go two by two in it.
HWY_NOINLINE void oscillatorPassFedBack(const LanePass& p, size_t j0, size_t length, const bool* valueUsed)
{
  const D d;
  const DI di;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  const VoiceBank::Constants& c = *p.constants;
  constexpr size_t most = vectorsPerCall(D());
  struct Chunk {
    size_t bank, i;
    uint32_t bits;
    bool eZero;
  } chunks[most];
  OscillatorWave waves1[most], waves2[most];
  VF forms1[most], forms2[most];
#ifdef ZEMBREL_LANE_CHUNK_PAIRS
  const DW dw;
  constexpr size_t mostPairs = vectorsPerCall(DW());
  OscillatorWaveOf<DW> pairWaves1[mostPairs], pairWaves2[mostPairs];
  VW pairForms1[mostPairs], pairForms2[mostPairs];
  auto pairLanes = [&](size_t k) {
    const Chunk& a = chunks[k];
    const Chunk& b = chunks[k + 1];
    return ChunkPairLanes {{*p.states[a.bank], *p.scratches[a.bank], a.i},
                           {*p.states[b.bank], *p.scratches[b.bank], b.i}};
  };
  auto pairMask = [&](size_t k) { return pairMaskOfBits(chunks[k].bits, chunks[k + 1].bits); };
#endif
  for (size_t j = 0; j < length; ++j) {
    const VoiceInputs& in = p.inputs[(j0 + j) * p.inputStride];
    const OscillatorControlLanes osc1 = oscillatorControl(in, 0, c.sampleRate);
    const OscillatorControlLanes osc2 = oscillatorControl(in, 1, c.sampleRate);
    size_t count = 0;
    for (size_t b = 0; b < p.bankCount; ++b) {
      const uint32_t active = p.scratches[b]->active[j];
      for (size_t i = 0; i < laneCount && active != 0; i += n) {
        const uint32_t bits = (active >> i) & full;
        if (bits == 0) continue;
        const bool eZero =
            !valueUsed[j]
            || hn::AllTrue(di, hn::Eq(hn::BitCast(di, hn::Load(d, p.scratches[b]->e[j] + i)), hn::Zero(di)));
        chunks[count++] = {b, i, bits, eZero};
      }
    }
    auto chunkLanes = [&](size_t k) {
      const Chunk& chunk = chunks[k];
      return ChunkLanes {*p.states[chunk.bank], *p.scratches[chunk.bank], chunk.i};
    };
    size_t first = 0; // the first chunk not in a pair
#ifdef ZEMBREL_LANE_CHUNK_PAIRS
    const size_t pairs = count / 2;
    first = 2 * pairs;
    for (size_t q = 0; q < pairs; ++q) {
      const size_t k = 2 * q;
      const ChunkPairLanes lanes = pairLanes(k);
      const bool eZero = chunks[k].eZero && chunks[k + 1].eZero;
      const VW e = eZero ? hn::Zero(dw) : lanes.read([j](VoiceBankScratch& sc) { return sc.e[j]; });
      if (chunks[k].bits == full && chunks[k + 1].bits == full)
        voiceOscillatorSteps<true>(lanes, c, pairMask(k), in, osc1, osc2, e, eZero, pairWaves1[q], pairWaves2[q]);
      else
        voiceOscillatorSteps<false>(lanes, c, pairMask(k), in, osc1, osc2, e, eZero, pairWaves1[q], pairWaves2[q]);
    }
#endif
    for (size_t k = first; k < count; ++k) {
      const ChunkLanes lanes = chunkLanes(k);
      const bool eZero = chunks[k].eZero;
      const VF e = eZero ? hn::Zero(d) : lanes.read([j](VoiceBankScratch& sc) { return sc.e[j]; });
      if (chunks[k].bits == full)
        voiceOscillatorSteps<true>(lanes, c, maskOfBits(d, chunks[k].bits), in, osc1, osc2, e, eZero, waves1[k],
                                   waves2[k]);
      else
        voiceOscillatorSteps<false>(lanes, c, maskOfBits(d, chunks[k].bits), in, osc1, osc2, e, eZero, waves1[k],
                                    waves2[k]);
    }
#ifdef ZEMBREL_LANE_CHUNK_PAIRS
    waveforms(dw, c, osc1.order, pairWaves1, pairs, pairForms1);
    waveforms(dw, c, osc2.order, pairWaves2, pairs, pairForms2);
    for (size_t q = 0; q < pairs; ++q) {
      const size_t k = 2 * q;
      const ChunkPairLanes lanes = pairLanes(k);
      if (chunks[k].bits == full && chunks[k + 1].bits == full)
        voiceOscillatorOutputs<true>(lanes, j, pairMask(k), pairWaves1[q], pairWaves2[q], pairForms1[q], pairForms2[q]);
      else
        voiceOscillatorOutputs<false>(lanes, j, pairMask(k), pairWaves1[q], pairWaves2[q], pairForms1[q],
                                      pairForms2[q]);
    }
#endif
    waveforms(d, c, osc1.order, waves1 + first, count - first, forms1 + first);
    waveforms(d, c, osc2.order, waves2 + first, count - first, forms2 + first);
    for (size_t k = first; k < count; ++k) {
      const ChunkLanes lanes = chunkLanes(k);
      const MF active = maskOfBits(d, chunks[k].bits);
      if (chunks[k].bits == full)
        voiceOscillatorOutputs<true>(lanes, j, active, waves1[k], waves2[k], forms1[k], forms2[k]);
      else
        voiceOscillatorOutputs<false>(lanes, j, active, waves1[k], waves2[k], forms1[k], forms2[k]);
    }
  }
}

// Oscillators.
void oscillatorPass(const LanePass& p, size_t j0, size_t length, const bool* valueUsed)
{
  for (size_t j = 0; j < length; ++j) {
    const VoiceInputs& in = p.inputs[(j0 + j) * p.inputStride];
    if (in.fmOsc1ToSync1 != 0.0f || in.fmOsc2ToSync1 != 0.0f || in.fmOsc1ToFreq2 != 0.0f)
      return oscillatorPassFedBack(p, j0, length, valueUsed);
  }
  const D d;
  const DI di;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  const VoiceBank::Constants& c = *p.constants;
  // The envelope's value is +0 where nobody reads it, and in lanes where it
  // can no longer matter.
  auto isZero = [&](VF e) { return hn::AllTrue(di, hn::Eq(hn::BitCast(di, e), hn::Zero(di))); };
  auto oneChunk = [&](size_t b, size_t j, size_t i, uint32_t bits, const VoiceInputs& in,
                      const OscillatorControlLanes& osc1, const OscillatorControlLanes& osc2) {
    VoiceBankScratch& sc = *p.scratches[b];
    const VF e = valueUsed[j] ? hn::Load(d, sc.e[j] + i) : hn::Zero(d);
    const bool eZero = !valueUsed[j] || isZero(e);
    const ChunkLanes lanes {*p.states[b], sc, i};
    if (bits == full)
      voiceOscillators<true>(lanes, c, j, maskOfBits(d, bits), in, osc1, osc2, e, eZero);
    else
      voiceOscillators<false>(lanes, c, j, maskOfBits(d, bits), in, osc1, osc2, e, eZero);
  };
  for (size_t j = 0; j < length; ++j) {
    const VoiceInputs& in = p.inputs[(j0 + j) * p.inputStride];
    const OscillatorControlLanes osc1 = oscillatorControl(in, 0, c.sampleRate);
    const OscillatorControlLanes osc2 = oscillatorControl(in, 1, c.sampleRate);
#ifdef ZEMBREL_LANE_CHUNK_PAIRS
    // A chunk is a whole bank here: two banks that both play at this sample
    // go side by side.
    static_assert(hn::MaxLanes(D()) == laneCount, "a chunk is a bank");
    const DW dw;
    size_t b = 0;
    for (; b + 1 < p.bankCount; b += 2) {
      const uint32_t bits0 = p.scratches[b]->active[j];
      const uint32_t bits1 = p.scratches[b + 1]->active[j];
      if (bits0 == 0 || bits1 == 0) {
        if (bits0 != 0) oneChunk(b, j, 0, bits0, in, osc1, osc2);
        if (bits1 != 0) oneChunk(b + 1, j, 0, bits1, in, osc1, osc2);
        continue;
      }
      const ChunkPairLanes lanes {{*p.states[b], *p.scratches[b], 0}, {*p.states[b + 1], *p.scratches[b + 1], 0}};
      VW e = hn::Zero(dw);
      bool eZero = true;
      if (valueUsed[j]) {
        e = lanes.read([j](VoiceBankScratch& sc) { return sc.e[j]; });
        eZero = isZero(hn::LowerHalf(d, e)) && isZero(hn::UpperHalf(d, e));
      }
      if (bits0 == full && bits1 == full)
        voiceOscillators<true>(lanes, c, j, pairMaskOfBits(bits0, bits1), in, osc1, osc2, e, eZero);
      else
        voiceOscillators<false>(lanes, c, j, pairMaskOfBits(bits0, bits1), in, osc1, osc2, e, eZero);
    }
    if (b < p.bankCount && p.scratches[b]->active[j] != 0) oneChunk(b, j, 0, p.scratches[b]->active[j], in, osc1, osc2);
#else
    for (size_t b = 0; b < p.bankCount; ++b) {
      const uint32_t active = p.scratches[b]->active[j];
      for (size_t i = 0; i < laneCount && active != 0; i += n) {
        const uint32_t bits = (active >> i) & full;
        if (bits != 0) oneChunk(b, j, i, bits, in, osc1, osc2);
      }
    }
#endif
  }
}

// tanh(3 c g) of every lane of a bank over a chunk of samples, into the
// scratch's curveTanh, as many at a time as the widest float vector holds
// (the chunk spans whole samples); lanes not processed at a sample take
// tanh(0).
void curveGainTanh(VoiceBankScratch& sc, const VoiceInputs* inputs, size_t stride, size_t length)
{
  // The arguments first, then their tanh in their place.
  float(*out)[laneCount] = sc.curveTanh;
  const D d;
  const DW dw;
  for (size_t j = 0; j < length; ++j) {
    const VF argument = hn::Mul(hn::Set(d, 3.0f * inputs[j * stride].gainEnvCurve), hn::Load(d, sc.g[j]));
    hn::Store(hn::IfThenElseZero(maskOfBits(d, sc.active[j]), argument), d, out[j]);
  }
  const size_t perVector = hn::Lanes(dw) / laneCount;
  const size_t whole = length - length % perVector;
  for (size_t j = 0; j < whole; j += perVector) hn::Store(standardTanh(dw, hn::Load(dw, out[j])), dw, out[j]);
  for (size_t j = whole; j < length; ++j) hn::Store(standardTanh(d, hn::Load(d, out[j])), d, out[j]);
}

// The gain curves and the mix, the filter envelopes and the filters'
// coefficients.
void controlPass(const LanePass& p, size_t j0, size_t length)
{
  const D d;
  const DI di;
  const size_t n = hn::Lanes(d);
  const uint32_t full = (1u << n) - 1;
  const VoiceBank::Constants& c = *p.constants;
  for (size_t b = 0; b < p.bankCount; ++b) {
    VoiceBankScratch& sc = *p.scratches[b];
    const VoiceLaneState& s = *p.states[b];
    for (size_t i = 0; i < laneCount; i += n) {
      hn::Store(hn::Load(d, s.b0 + i), d, sc.startCoefficients[0] + i);
      hn::Store(hn::Load(d, s.b1 + i), d, sc.startCoefficients[1] + i);
      hn::Store(hn::Load(d, s.b2 + i), d, sc.startCoefficients[2] + i);
      hn::Store(hn::Load(d, s.a1 + i), d, sc.startCoefficients[3] + i);
      hn::Store(hn::Load(d, s.a2 + i), d, sc.startCoefficients[4] + i);
    }
    for (size_t j = 0; j < length; ++j) sc.changedAt[j] = 0;
  }
  // Through a decay or a release the gain curve's tanh takes a new argument
  // at every sample: where the first sample's is not the one kept, the whole
  // chunk's are computed ahead, side by side.
  bool curveAhead[maxBanks] = {};
  if (c.tanhInLanes && n == laneCount) {
    bool curved = true;
    for (size_t j = 0; j < length && curved; ++j) curved = p.inputs[(j0 + j) * p.inputStride].gainEnvCurve != 0.0f;
    for (size_t b = 0; b < p.bankCount && curved; ++b) {
      const VoiceBankScratch& sc = *p.scratches[b];
      const VoiceLaneState& s = *p.states[b];
      if (sc.active[0] == 0) continue;
      const MF first = maskOfBits(d, sc.active[0]);
      const VF argument = hn::Mul(hn::Set(d, 3.0f * p.inputs[j0 * p.inputStride].gainEnvCurve), hn::Load(d, sc.g[0]));
      const MF known =
          hn::RebindMask(d, hn::Eq(hn::BitCast(di, argument), hn::BitCast(di, hn::Load(d, s.curveArgument))));
      if (hn::AllTrue(d, hn::Or(hn::Not(first), known))) continue;
      curveGainTanh(*p.scratches[b], p.inputs + j0 * p.inputStride, p.inputStride, length);
      curveAhead[b] = true;
    }
  }
  // Banks whose filter envelopes move the cutoff take their filter control
  // for the whole chunk at once.
  bool controlled[maxBanks] = {};
  for (size_t b = 0; b < p.bankCount; ++b)
    controlled[b] =
        filterControlChunk(c, *p.states[b], *p.scratches[b], p.inputs + j0 * p.inputStride, p.inputStride, length);
  // Lanes whose filter control is settled: while the filter's inputs stay
  // as they are, a sustaining filter envelope gives the same value again and
  // the cutoff and q that the coefficients were just made for, so the next
  // samples would change nothing. (Lanes only end within a chunk, none
  // starts.)
  uint32_t settled[maxBanks] = {};
  auto sameFilterInputs = [](const VoiceInputs& a, const VoiceInputs& b) {
    const float VoiceInputs::*fields[] = {&VoiceInputs::cutoff, &VoiceInputs::resonance, &VoiceInputs::keyToCutoff,
                                          &VoiceInputs::cutoffAmount, &VoiceInputs::resonanceAmount};
    for (auto field : fields)
      if (std::memcmp(&(a.*field), &(b.*field), sizeof(float)) != 0) return false;
    return true;
  };
  for (size_t j = 0; j < length; ++j) {
    const VoiceInputs& in = p.inputs[(j0 + j) * p.inputStride];
    if (j > 0 && p.inputStride != 0 && !sameFilterInputs(in, p.inputs[(j0 + j - 1) * p.inputStride]))
      for (size_t b = 0; b < p.bankCount; ++b) settled[b] = 0;
    for (size_t b = 0; b < p.bankCount; ++b) {
      VoiceBankScratch& sc = *p.scratches[b];
      VoiceLaneState& s = *p.states[b];
      const uint32_t active = sc.active[j];
      for (size_t i = 0; i < laneCount && active != 0; i += n) {
        const uint32_t bits = (active >> i) & full;
        if (bits == 0) continue;
        const MF lanes = maskOfBits(d, bits);
        const VF g = hn::Load(d, sc.g[j] + i);
        const VF o1 = hn::Load(d, sc.o1[j] + i);
        const VF o2 = hn::Load(d, sc.o2[j] + i);
        const bool all = bits == full;
        const float* ahead = curveAhead[b] ? sc.curveTanh[j] : nullptr;
        if (all)
          voiceGainAndMix<true>(d, s, c, i, lanes, in, g, o1, o2, sc.gain[j], sc.mix[j], ahead);
        else
          voiceGainAndMix<false>(d, s, c, i, lanes, in, g, o1, o2, sc.gain[j], sc.mix[j], ahead);
        // Step 8: the filter envelope and the filter's control, for lanes
        // that are not bypassed.
        if (controlled[b] || ((bits << i) & ~settled[b]) == 0) continue;
        const MF filtered =
            hn::AndNot(hn::RebindMask(d, hn::Ne(hn::Load(di, s.filterBypass + i), hn::Zero(di))), lanes);
        if (hn::AllFalse(d, filtered)) continue;
        bool changed = false;
        if (all)
          filterControl<true>(d, s, c, i, filtered, in, sc.coefficients[j], changed);
        else
          filterControl<false>(d, s, c, i, filtered, in, sc.coefficients[j], changed);
        if (changed) sc.changedAt[j] |= static_cast<uint8_t>(1u << (i / n));
        const MF sustaining = hn::RebindMask(
            d, hn::Eq(hn::Load(di, s.filterEnvStage + i), hn::Set(di, code(FilterEnvelope::Stage::sustain))));
        if (hn::AllTrue(d, hn::Or(hn::Not(filtered), sustaining))) settled[b] |= bits << i;
      }
    }
  }
}

// The filters and the output.
void filterPass(const LanePass& p, size_t j0, size_t length)
{
  const D d;
  const size_t n = hn::Lanes(d);
  FilterRunLanes runs[vectorsPerCall(D())];
  size_t runCount = 0;
  for (size_t b = 0; b < p.bankCount; ++b)
    for (size_t i = 0; i < laneCount; i += n)
      runs[runCount++] = {p.states[b], i, p.scratches[b], p.out + (b * p.samples + j0) * laneCount};
  const VoiceInputs* chunkInputs = p.inputs + j0 * p.inputStride;
  // Each sample's input waits for the last output where a lane feeds back:
  // then four chunks' chains side by side hide the wait; otherwise one chunk
  // at a time keeps its memory in registers.
  bool waits = false;
  for (size_t j = 0; j < length && !waits; ++j) {
    const VoiceInputs& in = chunkInputs[j * p.inputStride];
    waits = in.feedback != 0.0f || in.keyToFeedback != 0.0f;
  }
  const VoiceBank::Constants& c = *p.constants;
  // Whether runs[from, from + count) has a lane that plays in this chunk and
  // is shaped other than by clipping (a free lane keeps the voice's default
  // shaper or its last note's, which do not count).
  auto shaped = [&](size_t from, size_t count) {
    const DI di;
    for (size_t k = from; k < from + count; ++k) {
      uint32_t playing = 0;
      for (size_t j = 0; j < length; ++j) playing |= runs[k].scratch->active[j];
      playing = (playing >> runs[k].i) & ((1u << n) - 1);
      if (playing == 0) continue;
      const VI shaper = hn::Load(di, runs[k].s->shaper + runs[k].i);
      const MF clipped = hn::RebindMask(d, hn::Eq(shaper, hn::Set(di, code(ShaperType::hardClip))));
      if (!hn::AllFalse(d, hn::AndNot(clipped, maskOfBits(d, playing)))) return true;
    }
    return false;
  };
  // Whether runs[k] plays and filters every lane at every sample with the
  // coefficients it starts with.
  auto steady = [&](size_t k) {
    const DI di;
    const FilterRunLanes& run = runs[k];
    if (!hn::AllTrue(di, hn::Eq(hn::Load(di, run.s->filterBypass + run.i), hn::Zero(di)))) return false;
    const uint32_t full = (1u << n) - 1;
    for (size_t j = 0; j < length; ++j)
      if (((run.scratch->active[j] >> run.i) & full) != full || (run.scratch->changedAt[j] & (1u << (run.i / n))))
        return false;
    return true;
  };
  size_t r = 0;
  if (waits)
    for (; r + 4 <= runCount; r += 4) {
      if (shaped(r, 4))
        filterRuns<4, true>(d, c, runs + r, length, chunkInputs, p.inputStride);
      else
        filterRuns<4, false>(d, c, runs + r, length, chunkInputs, p.inputStride);
    }
  for (; r < runCount; ++r) {
    const bool isSteady = steady(r);
    if (shaped(r, 1)) {
      if (isSteady)
        filterRuns<1, true, true>(d, c, runs + r, length, chunkInputs, p.inputStride);
      else
        filterRuns<1, true>(d, c, runs + r, length, chunkInputs, p.inputStride);
    } else if (isSteady) {
      filterRuns<1, false, true>(d, c, runs + r, length, chunkInputs, p.inputStride);
    } else {
      filterRuns<1, false>(d, c, runs + r, length, chunkInputs, p.inputStride);
    }
  }
}

void ProcessBanks(const LanePass& p)
{
  uint32_t busy[maxBanks];
  for (size_t b = 0; b < p.bankCount; ++b) {
    uint32_t mask = 0;
    for (size_t l = 0; l < laneCount; ++l)
      if (((p.laneMasks[b] >> l) & 1) && p.states[b]->state[l] != code(Voice::State::free)) mask |= 1u << l;
    busy[b] = mask;
  }

  for (size_t j0 = 0; j0 < p.samples; j0 += chunkSamples) {
    const size_t length = p.samples - j0 < chunkSamples ? p.samples - j0 : chunkSamples;
    bool valueUsed[chunkSamples];
    bool anyValueUsed = false;
    for (size_t j = 0; j < length; ++j) {
      const VoiceInputs& in = p.inputs[(j0 + j) * p.inputStride];
      valueUsed[j] =
          in.modEnvToFreq1 != 0.0f || in.modEnvToSync1 != 0.0f || in.modEnvToFreq2 != 0.0f || in.modEnvToSync2 != 0.0f;
      anyValueUsed = anyValueUsed || valueUsed[j];
    }
    gainEnvelopePass(p, j0, length, busy);
    modEnvelopePass(p, j0, length, valueUsed, anyValueUsed);
    oscillatorPass(p, j0, length, valueUsed);
    controlPass(p, j0, length);
    filterPass(p, j0, length);
  }
}

// Whether a lane function gives the library's over a spread of arguments:
// every exponent with mantissas at both ends, in the middle and scattered,
// both signs.
template <class LaneFn, class LibraryFn> bool matchesLibrary(LaneFn lanes, LibraryFn library)
{
  const D d;
  const size_t n = hn::Lanes(d);
  alignas(32) float args[laneCount];
  alignas(32) float got[laneCount];
  uint32_t scatter = 12345u;
  size_t filled = 0;
  bool same = true;
  for (uint32_t exponent = 0; exponent < 256; ++exponent)
    for (uint32_t m = 0; m < 16; ++m)
      for (uint32_t sign = 0; sign < 2; ++sign) {
        scatter = scatter * 1664525u + 1013904223u;
        const uint32_t mantissa = m == 0 ? 0 : m == 1 ? 1 : m == 2 ? 0x7fffff : m == 3 ? 0x400000 : (scatter >> 9);
        const uint32_t bits = (sign << 31) | (exponent << 23) | mantissa;
        std::memcpy(&args[filled++], &bits, sizeof bits);
        if (filled < n) continue;
        hn::Store(lanes(d, hn::Load(d, args)), d, got);
        for (size_t k = 0; k < n; ++k) {
          const float expected = library(args[k]);
          if (std::memcmp(&expected, &got[k], sizeof expected) != 0 && !(std::isnan(expected) && std::isnan(got[k])))
            same = false;
        }
        filled = 0;
      }
  return same;
}

template <class LaneFn> void inLanes(LaneFn lanes, const float* x, float* out, size_t count)
{
  const D d;
  const size_t n = hn::Lanes(d);
  alignas(32) float buffer[laneCount];
  for (size_t k = 0; k < count; k += n) {
    const size_t m = count - k < n ? count - k : n;
    for (size_t l = 0; l < n; ++l) buffer[l] = l < m ? x[k + l] : 0.0f;
    hn::Store(lanes(d, hn::Load(d, buffer)), d, buffer);
    for (size_t l = 0; l < m; ++l) out[k + l] = buffer[l];
  }
}

const auto tanhLanes = [](D d, VF x) { return standardTanh(d, x); };
const auto sinhLanes = [](D d, VF x) { return standardSinh(d, x); };

bool TanhMatchesLibrary()
{
  return matchesLibrary(tanhLanes, [](float x) { return std::tanh(x); });
}
bool SinhMatchesLibrary()
{
  return matchesLibrary(sinhLanes, [](float x) { return std::sinh(x); });
}
void TanhLanes(const float* x, float* out, size_t count) { inLanes(tanhLanes, x, out, count); }
void SinhLanes(const float* x, float* out, size_t count) { inLanes(sinhLanes, x, out, count); }

} // namespace HWY_NAMESPACE
} // namespace Synth
} // namespace Steinberg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Steinberg {
namespace Synth {

HWY_EXPORT(ProcessBanks);
HWY_EXPORT(TanhMatchesLibrary);
HWY_EXPORT(TanhLanes);
HWY_EXPORT(SinhMatchesLibrary);
HWY_EXPORT(SinhLanes);

void VoiceBank::tanhInLanes(const float* x, float* out, size_t count)
{
  HWY_DYNAMIC_DISPATCH(TanhLanes)(x, out, count);
}
void VoiceBank::sinhInLanes(const float* x, float* out, size_t count)
{
  HWY_DYNAMIC_DISPATCH(SinhLanes)(x, out, count);
}

bool VoiceBank::tanhInLanesMatchesLibrary()
{
  static const bool matches = HWY_DYNAMIC_DISPATCH(TanhMatchesLibrary)();
  return matches;
}

bool VoiceBank::sinhInLanesMatchesLibrary()
{
  static const bool matches = HWY_DYNAMIC_DISPATCH(SinhMatchesLibrary)();
  return matches;
}

void VoiceBank::processBanks(VoiceBank* const* banks, size_t bankCount, const VoiceInputs* inputs, size_t inputStride,
                             size_t samples, const uint32_t* laneMasks, float* out, uint8_t* busyAfter)
{
  VoiceLaneState* states[maxBanksPerCall];
  VoiceBankScratch* scratches[maxBanksPerCall];
  for (size_t b = 0; b < bankCount; ++b) {
    states[b] = &banks[b]->s;
    scratches[b] = &banks[b]->scratch;
  }
  const LanePass pass {states,    scratches, bankCount, &banks[0]->constants, inputs, inputStride, samples,
                       laneMasks, out,       busyAfter};
  HWY_DYNAMIC_DISPATCH(ProcessBanks)(pass);
}

void VoiceBank::processLanes(const VoiceInputs& inputs, uint32_t laneMask, float* out)
{
  VoiceLaneState* states[1] = {&s};
  VoiceBankScratch* scratches[1] = {&scratch};
  const LanePass pass {states, scratches, 1, &constants, &inputs, 0, 1, &laneMask, out, nullptr};
  HWY_DYNAMIC_DISPATCH(ProcessBanks)(pass);
}

} // namespace Synth
} // namespace Steinberg
#endif

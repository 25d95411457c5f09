#include "lanevoices.h"

#include <cstring>

namespace Steinberg {
namespace Synth {

LaneVoices::LaneVoices(float sampleRate, float rampLength, LaneMath math)
{
  for (auto* set : {&voiceBanks, &tailBanks}) {
    for (auto& b : *set) {
      b = std::make_unique<VoiceBank>(sampleRate, rampLength);
      b->setMath(math);
    }
  }
}

VoiceView LaneVoices::view(size_t slot) const
{
  const VoiceLaneState& s = bank(slot).laneState();
  const size_t i = lane(slot);
  VoiceView view;
  view.state = static_cast<Voice::State>(s.state[i]);
  view.noteId = s.noteId[i];
  view.note01 = s.note01[i];
  view.frequency = s.frequency[i];
  view.gain = s.gain[i];
  view.gainStage = static_cast<GainEnvelope::Stage>(s.gainStage[i]);
  view.sustainLevel = s.sustainCurrent[i];
  return view;
}

void LaneVoices::noteOn(size_t slot, int32_t id, float note01, float frequency, float velocity,
                        const ParameterBlock& parameters, float rampLength)
{
  bank(slot).noteOn(lane(slot), id, note01, frequency, velocity, parameters, rampLength);
}

void LaneVoices::refreshGainEnvelopes(const ParameterBlock& parameters, float rampLength)
{
  for (size_t slot = 0; slot < count; ++slot)
    if (!bank(slot).isFree(lane(slot))) bank(slot).refreshGainEnvelope(lane(slot), parameters, rampLength);
}

float LaneVoices::sum(const VoiceInputs& inputs)
{
  // A free lane gives -0, which leaves a sum that starts at +0 as it is: a
  // bank without voices can be left out.
  alignas(32) float out[VoiceBank::lanes];
  float sum = 0.0f;
  for (auto& b : voiceBanks) {
    if (b->busyLanes() == 0) continue;
    b->process(inputs, out);
    for (float sample : out) sum += sample;
  }
  return sum;
}

size_t LaneVoices::frozenSlotFor(const VoiceInputs& frozen)
{
  // Steals at one position freeze the same inputs: their tails share them,
  // so a tail bank renders them in one call.
  if (frozenUsers[lastFrozen] > 0 && std::memcmp(&frozenInputs[lastFrozen], &frozen, sizeof frozen) == 0) {
    ++frozenUsers[lastFrozen];
    return lastFrozen;
  }
  size_t k = 0;
  while (frozenUsers[k] > 0) ++k; // one slot per tail at the most: there is a free one
  frozenInputs[k] = frozen;
  frozenUsers[k] = 1;
  lastFrozen = k;
  return k;
}

void LaneVoices::steal(size_t slot, const VoiceInputs& frozen, TransitionBuffer& ring)
{
  const size_t n = ring.samples.size();
  if (running == tailCount) {
    // No tail lane left: the running tails go into the ring now, and so does
    // this one, rendered at once from a copy in the first lane they freed.
    settleTails(ring);
    VoiceBank& copy = *tailBanks[0];
    bank(slot).copyLane(lane(slot), copy, 0);
    alignas(32) float out[VoiceBank::lanes];
    const size_t r = ring.readPos;
    ring.active = true;
    ring.endPos = r;
    for (size_t l = 0; l < n; ++l) {
      if (copy.isFree(0)) {
        ring.endPos = (r + l) % n;
        break;
      }
      copy.processLanes(frozen, 1u, out);
      ring.samples[(r + l) % n] += out[0] * ring.weights[l];
    }
    copy.stop(0);
    return;
  }

  size_t t = 0;
  while (busy[t]) ++t;
  busy[t] = true;
  bank(slot).copyLane(lane(slot), tailBank(t), t % VoiceBank::lanes);
  tails[t].start = ring.readPos;
  tails[t].rendered = 0;
  tails[t].frozen = frozenSlotFor(frozen);
  order[running++] = t;
  latest = t;
  ring.active = true;
  ring.endPos = ring.readPos;
}

void LaneVoices::computeTailSamples()
{
  uint32_t pending[banks] = {};
  for (size_t k = 0; k < running; ++k) pending[order[k] / VoiceBank::lanes] |= 1u << (order[k] % VoiceBank::lanes);
  alignas(32) float out[VoiceBank::lanes];
  for (size_t b = 0; b < banks; ++b) {
    while (pending[b]) {
      // The running lanes of this bank that share the first one's inputs.
      const size_t first = static_cast<size_t>(__builtin_ctz(pending[b]));
      const size_t frozen = tails[b * VoiceBank::lanes + first].frozen;
      uint32_t group = 0;
      for (uint32_t m = pending[b]; m; m &= m - 1) {
        const size_t i = static_cast<size_t>(__builtin_ctz(m));
        if (tails[b * VoiceBank::lanes + i].frozen == frozen) group |= 1u << i;
      }
      tailBanks[b]->processLanes(frozenInputs[frozen], group, out);
      for (uint32_t m = group; m; m &= m - 1) {
        const size_t i = static_cast<size_t>(__builtin_ctz(m));
        tailSamples[b * VoiceBank::lanes + i] = out[i];
      }
      pending[b] &= ~group;
    }
  }
}

void LaneVoices::endTail(size_t t)
{
  --frozenUsers[tails[t].frozen];
  tailBank(t).stop(t % VoiceBank::lanes);
  busy[t] = false;
  if (t == latest) latest = noTail;
}

float LaneVoices::playTransition(TransitionBuffer& ring)
{
  float sample = ring.samples[ring.readPos];
  if (running > 0) {
    computeTailSamples();
    const size_t n = ring.samples.size();
    size_t kept = 0;
    for (size_t k = 0; k < running; ++k) {
      const size_t t = order[k];
      Tail& tail = tails[t];
      sample += tailSamples[t] * ring.weights[tail.rendered];
      ++tail.rendered;
      // A tail ends when its voice has finished or the ring is full; the
      // latest steal's end is where the ring stops.
      const bool finished = tailBank(t).isFree(t % VoiceBank::lanes);
      if (finished || tail.rendered == n) {
        if (finished && t == latest) ring.endPos = (tail.start + tail.rendered) % n;
        endTail(t);
      } else {
        order[kept++] = t;
      }
    }
    running = kept;
  }
  const float played = takeRingSample(ring, sample);
  // The ring stops with older tails still to come: they stay in it, as a
  // render at their steal leaves them.
  if (!ring.active && running > 0) settleTails(ring);
  return played;
}

void LaneVoices::settleTail(size_t t, TransitionBuffer& ring)
{
  const size_t n = ring.samples.size();
  Tail& tail = tails[t];
  VoiceBank& b = tailBank(t);
  const size_t i = t % VoiceBank::lanes;
  alignas(32) float out[VoiceBank::lanes];
  for (size_t l = tail.rendered; l < n; ++l) {
    if (b.isFree(i)) {
      if (t == latest) ring.endPos = (tail.start + l) % n;
      break;
    }
    b.processLanes(frozenInputs[tail.frozen], 1u << i, out);
    ring.samples[(tail.start + l) % n] += out[i] * ring.weights[l];
  }
  endTail(t);
}

void LaneVoices::settleTails(TransitionBuffer& ring)
{
  for (size_t k = 0; k < running; ++k) settleTail(order[k], ring);
  running = 0;
}

} // namespace Synth
} // namespace Steinberg

// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanevoices.h"

#include <algorithm>
#include <cstring>

namespace Steinberg {
namespace Synth {

LaneVoices::LaneVoices(float sampleRate, float rampLength, float fmScale)
{
  for (auto* set : {&voiceBanks, &tailBanks})
    for (auto& b : *set) b = std::make_unique<VoiceBank>(sampleRate, rampLength, fmScale);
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

size_t LaneVoices::slotFor(int32_t noteId) const
{
  for (size_t slot = 0; slot < count; ++slot) {
    const VoiceLaneState& s = bank(slot).laneState();
    const size_t i = lane(slot);
    if (s.noteId[i] == noteId || s.state[i] == code(Voice::State::free)) return slot;
  }
  return count;
}

size_t LaneVoices::stealCandidate() const
{
  size_t candidate = 0;
  float quietest = 1.0f;
  for (size_t slot = 0; slot < count; ++slot) {
    const VoiceLaneState& s = bank(slot).laneState();
    const size_t i = lane(slot);
    if (s.gainStage[i] != code(GainEnvelope::Stage::attack) && s.gain[i] < quietest) {
      quietest = s.gain[i];
      candidate = slot;
    }
  }
  return candidate;
}

namespace {

// The parameters a note's settings derive from, compared as stored.
bool sameNoteParameters(const ParameterBlock& a, const ParameterBlock& b)
{
  for (double ParameterBlock::*field :
       {&ParameterBlock::gainAttack, &ParameterBlock::gainDecay, &ParameterBlock::gainSustain,
        &ParameterBlock::gainRelease, &ParameterBlock::filterEnvAttack, &ParameterBlock::filterEnvDecay,
        &ParameterBlock::filterEnvSustain, &ParameterBlock::filterEnvRelease, &ParameterBlock::modEnvAttack,
        &ParameterBlock::modEnvCurve})
    if (std::memcmp(&(a.*field), &(b.*field), sizeof(double)) != 0) return false;
  return true;
}

} // namespace

const VoiceBank::NoteSettings& LaneVoices::noteSettingsFor(const ParameterBlock& parameters)
{
  if (!settingsValid || !sameNoteParameters(parameters, settingsFrom)) {
    settings = VoiceBank::noteSettings(parameters, voiceBanks[0]->sampleRateHz());
    settingsFrom = parameters;
    settingsValid = true;
  }
  return settings;
}

void LaneVoices::noteOn(size_t slot, int32_t id, float note01, float frequency, float velocity,
                        const ParameterBlock& parameters, float rampLength)
{
  bank(slot).noteOn(lane(slot), id, note01, frequency, velocity, parameters, noteSettingsFor(parameters), rampLength);
}

void LaneVoices::refreshGainEnvelopes(const ParameterBlock& parameters, float rampLength)
{
  const VoiceBank::NoteSettings& now = noteSettingsFor(parameters);
  for (size_t slot = 0; slot < count; ++slot)
    if (!bank(slot).isFree(lane(slot))) bank(slot).refreshGainEnvelope(lane(slot), now, rampLength);
}

void LaneVoices::sum(const VoiceInputs* inputs, size_t inputStride, size_t samples, float* sums)
{
  // A free lane gives -0, which leaves a sum that starts at +0 as it is: a
  // bank without voices can be left out.
  VoiceBank* busyBanks[banks];
  uint32_t masks[banks];
  size_t count = 0;
  for (auto& b : voiceBanks)
    if (b->busyLanes() != 0) {
      masks[count] = VoiceBank::allLanes;
      busyBanks[count++] = b.get();
    }
  if (count == 0) {
    for (size_t j = 0; j < samples; ++j) sums[j] = 0.0f;
    return;
  }
  VoiceBank::processBanks(busyBanks, count, inputs, inputStride, samples, masks, bankOut);
  constexpr size_t lanes = VoiceBank::lanes;
  for (size_t j = 0; j < samples; ++j) {
    float sum = 0.0f;
    for (size_t b = 0; b < count; ++b) {
      const float* out = bankOut + (b * samples + j) * lanes;
      for (size_t i = 0; i < lanes; ++i) sum += out[i];
    }
    sums[j] = sum;
  }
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

size_t LaneVoices::renderIntoRing(VoiceBank& b, size_t i, const VoiceInputs& frozen, TransitionBuffer& ring,
                                  size_t start, size_t from)
{
  const size_t n = ring.samples.size();
  const uint32_t mask = 1u << i;
  size_t l = from;
  while (l < n) {
    if (b.isFree(i)) return l;
    const size_t length = std::min(maxSpan, n - l);
    VoiceBank* one[1] = {&b};
    VoiceBank::processBanks(one, 1, &frozen, 0, length, &mask, bankOut, bankBusy);
    for (size_t q = 0; q < length; ++q) {
      ring.samples[(start + l + q) % n] += bankOut[q * VoiceBank::lanes + i] * ring.weights[l + q];
      if (!(bankBusy[q] & mask)) return l + q + 1;
    }
    l += length;
  }
  return n;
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
    const size_t r = ring.readPos;
    ring.active = true;
    ring.endPos = r;
    const size_t end = renderIntoRing(copy, 0, frozen, ring, r, 0);
    if (end < n) ring.endPos = (r + end) % n;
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

void LaneVoices::computeTailBatch(size_t samples)
{
  constexpr size_t lanes = VoiceBank::lanes;
  uint32_t pending[banks] = {};
  for (size_t k = 0; k < running; ++k) pending[order[k] / lanes] |= 1u << (order[k] % lanes);
  size_t at = 0;
  for (;;) {
    // The running tails that share the first pending one's inputs, in every
    // tail bank at once; each call's output after the previous one's.
    size_t first = tailCount;
    for (size_t b = 0; b < banks && first == tailCount; ++b)
      if (pending[b]) first = b * lanes + static_cast<size_t>(__builtin_ctz(pending[b]));
    if (first == tailCount) break;
    const size_t frozen = tails[first].frozen;
    VoiceBank* group[banks];
    uint32_t masks[banks];
    size_t count = 0;
    for (size_t b = 0; b < banks; ++b) {
      uint32_t mask = 0;
      for (uint32_t m = pending[b]; m; m &= m - 1) {
        const size_t i = static_cast<size_t>(__builtin_ctz(m));
        const size_t t = b * lanes + i;
        if (tails[t].frozen != frozen) continue;
        mask |= 1u << i;
        batchAt[t] = (at + count * samples) * lanes + i;
        batchBusyAt[t] = at + count * samples;
        batchBit[t] = static_cast<uint32_t>(i);
      }
      if (mask == 0) continue;
      pending[b] &= ~mask;
      group[count] = tailBanks[b].get();
      masks[count++] = mask;
    }
    VoiceBank::processBanks(group, count, &frozenInputs[frozen], 0, samples, masks, batchOut + at * lanes,
                            batchBusy + at);
    at += count * samples;
  }
  batchPos = 0;
  batchLength = samples;
}

void LaneVoices::endTail(size_t t)
{
  --frozenUsers[tails[t].frozen];
  tailBank(t).stop(t % VoiceBank::lanes);
  busy[t] = false;
  if (t == latest) latest = noTail;
}

void LaneVoices::playTransition(TransitionBuffer& ring, size_t samples, float* sums)
{
  const size_t n = ring.samples.size();
  size_t j = 0;
  while (j < samples && ring.active) {
    if (running == 0) {
      sums[j++] += takeRingSample(ring, ring.samples[ring.readPos]);
      continue;
    }
    // The tails' next samples at once, then the ring's logic over them as
    // sample by sample playback runs it: how many samples each tail still
    // gives (up to its voice's end or the ring's length), where the ring
    // stops, and each played sample as the ring's sample plus the tails'
    // in steal order.
    const size_t length = samples - j;
    computeTailBatch(length);
    size_t given[tailCount];
    bool finished[tailCount];
    for (size_t k = 0; k < running; ++k) {
      const size_t t = order[k];
      const size_t limit = std::min(length, n - tails[t].rendered);
      // A lane that ends stays free: busy after the last sample, busy after
      // every one.
      size_t q = limit > 0 && batchStillBusy(t, limit - 1) ? limit : 0;
      while (q < limit && batchStillBusy(t, q)) ++q;
      finished[t] = q < limit;
      given[t] = finished[t] ? q + 1 : limit;
    }
    size_t endPos = ring.endPos;
    const bool latestEnds = latest != noTail && finished[latest];
    size_t played = length;
    bool stops = false;
    for (size_t q = 0; q < length; ++q) {
      if (latestEnds && q + 1 == given[latest])
        endPos = (tails[latest].start + tails[latest].rendered + given[latest]) % n;
      if ((ring.readPos + q + 1) % n == endPos) {
        played = q + 1;
        stops = true;
        break;
      }
    }

    float mixed[maxSpan];
    for (size_t q = 0; q < played; ++q) mixed[q] = ring.samples[(ring.readPos + q) % n];
    size_t kept = 0;
    for (size_t k = 0; k < running; ++k) {
      const size_t t = order[k];
      Tail& tail = tails[t];
      const size_t until = std::min(given[t], played);
      const float* w = ring.weights.data() + tail.rendered;
      for (size_t q = 0; q < until; ++q) mixed[q] += batchSample(t, q) * w[q];
      tail.rendered += until;
      if (until == given[t] && (finished[t] || tail.rendered == n))
        endTail(t);
      else
        order[kept++] = t;
    }
    running = kept;
    for (size_t q = 0; q < played; ++q) {
      ring.samples[(ring.readPos + q) % n] = 0.0f;
      sums[j + q] += mixed[q];
    }
    ring.readPos = (ring.readPos + played) % n;
    ring.endPos = endPos;
    batchPos = played;
    j += played;
    if (stops) {
      ring.active = false;
      // The ring stops with older tails still to come: they stay in it, as a
      // render at their steal leaves them.
      if (running > 0) settleTails(ring);
    }
    if (running == 0) batchPos = batchLength = 0;
  }
}

void LaneVoices::settleTail(size_t t, TransitionBuffer& ring)
{
  const size_t n = ring.samples.size();
  Tail& tail = tails[t];
  size_t l = tail.rendered;
  // The batch's samples first: the lane was busy before the first of them.
  bool busyBefore = true;
  for (size_t q = batchPos; q < batchLength && l < n && busyBefore; ++q, ++l) {
    ring.samples[(tail.start + l) % n] += batchSample(t, q) * ring.weights[l];
    busyBefore = batchStillBusy(t, q);
  }
  if (l < n) {
    const size_t end =
        busyBefore ? renderIntoRing(tailBank(t), t % VoiceBank::lanes, frozenInputs[tail.frozen], ring, tail.start, l)
                   : l;
    if (end < n && t == latest) ring.endPos = (tail.start + end) % n;
  }
  endTail(t);
}

void LaneVoices::settleTails(TransitionBuffer& ring)
{
  for (size_t k = 0; k < running; ++k) settleTail(order[k], ring);
  running = 0;
  batchPos = batchLength = 0;
}

} // namespace Synth
} // namespace Steinberg

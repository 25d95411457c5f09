/*
 * Plays the synth's voices in SIMD lanes: a slot number picks a bank and a lane in it, and one
 * processBanks call advances several banks together. A stolen voice is copied into a lane of a
 * second set of banks, where it fades out as a tail while its slot takes the new note, so steal
 * comes before noteOn. Tails are computed in batches during playTransition, or written into the
 * transition ring when they must be settled early. sum overwrites its output and playTransition
 * adds to it, so sum runs first for a span.
 */
#include "lanevoices.h"

#include <algorithm>
#include <cstring>

namespace Steinberg {
namespace Synth {

LaneVoices::LaneVoices(float sampleRate, float rampLength, LaneMath math)
{
  // Voice and tail banks are built alike, so a lane copied from one to the other goes on with the
  // same rate and math.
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

// Returns the first slot that either holds this note id or is free, whichever comes first, and
// count when neither exists.
size_t LaneVoices::slotFor(int32_t noteId) const
{
  for (size_t slot = 0; slot < count; ++slot) {
    const VoiceLaneState& s = bank(slot).laneState();
    const size_t i = lane(slot);
    if (s.noteId[i] == noteId || s.state[i] == code(Voice::State::free)) return slot;
  }
  return count;
}

// Picks the lowest gain among voices past their attack. Gains 0.5, 0.2 (in attack) and 0.3 give
// slot 2. Ties go to the lower slot, and slot 0 is the answer when no voice qualifies, for
// instance when all are in attack.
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
  // Comparing bytes lets a NaN match itself, so it doesn't force a new derivation on each call;
  // 0.0 and -0.0 count as different, which only costs one.
  for (double ParameterBlock::*field :
    {&ParameterBlock::gainAttack, &ParameterBlock::gainDecay, &ParameterBlock::gainSustain,
     &ParameterBlock::gainRelease, &ParameterBlock::filterEnvAttack, &ParameterBlock::filterEnvDecay,
     &ParameterBlock::filterEnvSustain, &ParameterBlock::filterEnvRelease, &ParameterBlock::modEnvAttack,
     &ParameterBlock::modEnvCurve})
    if (std::memcmp(&(a.*field), &(b.*field), sizeof(double)) != 0) return false;
  return true;
}

} // namespace

// Derives the settings again only when one of the compared fields has changed. The reference
// points at the member, so a later call with other parameters overwrites what it shows.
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
  // Derived once for all slots. Only the voice banks are refreshed: running tails keep the
  // envelopes they were stolen with.
  const VoiceBank::NoteSettings& now = noteSettingsFor(parameters);
  for (size_t slot = 0; slot < count; ++slot)
    if (!bank(slot).isFree(lane(slot))) bank(slot).refreshGainEnvelope(lane(slot), now, rampLength);
}

void LaneVoices::sum(const VoiceInputs* inputs, size_t samples, float* sums)
{
  // A free lane gives -0, which leaves a sum that starts at +0 as it is: a
  // bank without voices can be left out.
  VoiceBank* busyBanks[banks];
  uint32_t masks[banks];
  size_t count = 0;
  for (auto& b : voiceBanks)
    if (b->busyLanes() != 0) {
      masks[count] = VoiceBank::allLanes;
      // Busy banks are packed to the front, so from here on an index counts entries of busyBanks,
      // not of voiceBanks.
      busyBanks[count++] = b.get();
    }
  if (count == 0) {
    for (size_t j = 0; j < samples; ++j) sums[j] = 0.0f;
    return;
  }
  VoiceBank::processBanks(busyBanks, count, inputs, 1, samples, masks, bankOut);
  constexpr size_t lanes = VoiceBank::lanes;
  for (size_t j = 0; j < samples; ++j) {
    float sum = 0.0f;
    for (size_t b = 0; b < count; ++b) {
      // Output is laid out bank by bank, then sample by sample, then lane by lane: for samples =
      // 64, sample 3 of the second busy bank starts at (64 + 3) * lanes. Float addition depends on
      // order, so another summing order could change the last bits.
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

// Adds lane i's faded output to the ring from fade position from onwards, and returns the fade
// position where the voice ended, or n if it lasted the whole ring.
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
    // An input stride of 0 feeds the same frozen inputs to every sample.
    VoiceBank::processBanks(one, 1, &frozen, 0, length, &mask, bankOut, bankBusy);
    for (size_t q = 0; q < length; ++q) {
      ring.samples[(start + l + q) % n] += bankOut[q * VoiceBank::lanes + i] * ring.weights[l + q];
      // The busy bit is the state after the sample, so the voice's last sample is already added.
      // From l = 100, a bit cleared at q = 4 returns 105.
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
    // A voice that fills the ring ends at (r + n) % n, which is r again, so endPos already fits.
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
  // Only the latest tail may move endPos, so an older one that ends cannot cut this one short.
  latest = t;
  ring.active = true;
  ring.endPos = ring.readPos;
}

void LaneVoices::computeTailBatch(size_t samples)
{
  constexpr size_t lanes = VoiceBank::lanes;
  uint32_t pending[banks] = {};
  // Tail t is bit t % lanes of bank t / lanes; with 4 lanes, tail 6 would be bit 2 of bank 1.
  for (size_t k = 0; k < running; ++k) pending[order[k] / lanes] |= 1u << (order[k] % lanes);
  for (;;) {
    // The running tails that share the first pending one's inputs, in every
    // tail bank at once.
    size_t first = tailCount;
    for (size_t b = 0; b < banks && first == tailCount; ++b)
      if (pending[b]) first = b * lanes + static_cast<size_t>(__builtin_ctz(pending[b]));
    if (first == tailCount) break;
    const size_t frozen = tails[first].frozen;
    VoiceBank* group[banks];
    uint32_t masks[banks];
    size_t bankOf[banks];
    size_t count = 0;
    for (size_t b = 0; b < banks; ++b) {
      uint32_t mask = 0;
      for (uint32_t m = pending[b]; m; m &= m - 1) {
        const size_t i = static_cast<size_t>(__builtin_ctz(m));
        if (tails[b * lanes + i].frozen == frozen) mask |= 1u << i;
      }
      if (mask == 0) continue;
      // The first pending tail always matches its own inputs, so each round clears at least one
      // bit and the loop ends.
      pending[b] &= ~mask;
      group[count] = tailBanks[b].get();
      masks[count] = mask;
      bankOf[count++] = b;
    }
    VoiceBank::processBanks(group, count, &frozenInputs[frozen], 0, samples, masks, bankOut, bankBusy);
    for (size_t g = 0; g < count; ++g)
      for (uint32_t m = masks[g]; m; m &= m - 1) {
        const size_t i = static_cast<size_t>(__builtin_ctz(m));
        // g counts the banks in this group and bankOf leads back to the real bank, as banks
        // without a matching tail were skipped.
        const size_t t = bankOf[g] * lanes + i;
        for (size_t q = 0; q < samples; ++q) {
          batchSamples[t][q] = bankOut[(g * samples + q) * lanes + i];
          batchBusy[t][q] = (bankBusy[g * samples + q] >> i) & 1;
        }
      }
  }
  batchPos = 0;
  batchLength = samples;
}

// Frees the lane and its share of the frozen inputs, but leaves t in order; the callers drop it
// there.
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
  for (size_t j = 0; j < samples && ring.active; ++j) {
    float sample = ring.samples[ring.readPos];
    if (running > 0) {
      // The batch covers just the rest of this call, so it is used up or reset on return. A tail
      // started between calls therefore never reads samples computed before it existed.
      if (batchPos == batchLength) computeTailBatch(samples - j);
      const size_t q = batchPos++;
      size_t kept = 0;
      for (size_t k = 0; k < running; ++k) {
        const size_t t = order[k];
        Tail& tail = tails[t];
        // Each tail fades by its own age, so overlapping steals sit at different points of the
        // curve.
        sample += batchSamples[t][q] * ring.weights[tail.rendered];
        ++tail.rendered;
        // A tail ends when its voice has finished or the ring is full; the
        // latest steal's end is where the ring stops.
        const bool finished = !batchBusy[t][q];
        if (finished || tail.rendered == n) {
          // Must come before endTail, which clears latest, and before the ring sample is taken
          // below. With n = 240, start 200 and 50 samples rendered, the ring ends at 10.
          if (finished && t == latest) ring.endPos = (tail.start + tail.rendered) % n;
          endTail(t);
        } else {
          // Compacts order in place; kept never passes k, and the tails stay in the order of their
          // steals.
          order[kept++] = t;
        }
      }
      running = kept;
      if (running == 0) batchPos = batchLength = 0;
    }
    sums[j] += takeRingSample(ring, sample);
    // The ring stops with older tails still to come: they stay in it, as a
    // render at their steal leaves them.
    if (!ring.active && running > 0) settleTails(ring);
  }
}

void LaneVoices::settleTail(size_t t, TransitionBuffer& ring)
{
  const size_t n = ring.samples.size();
  Tail& tail = tails[t];
  size_t l = tail.rendered;
  // The batch's samples first: the lane was busy before the first of them.
  bool busyBefore = true;
  // The lane's state already stands at the end of the batch, so the unplayed samples have to come
  // from the batch; rendering would skip them.
  for (size_t q = batchPos; q < batchLength && l < n && busyBefore; ++q, ++l) {
    ring.samples[(tail.start + l) % n] += batchSamples[t][q] * ring.weights[l];
    busyBefore = batchBusy[t][q];
  }
  if (l < n) {
    // If the voice outlasts the batch, its lane stands exactly at fade position l and rendering
    // goes on from there. Otherwise l is already its end.
    const size_t end = busyBefore ? renderIntoRing(tailBank(t), t % VoiceBank::lanes, frozenInputs[tail.frozen], ring,
                                                   tail.start, l)
                                  : l;
    if (end < n && t == latest) ring.endPos = (tail.start + end) % n;
  }
  endTail(t);
}

void LaneVoices::settleTails(TransitionBuffer& ring)
{
  for (size_t k = 0; k < running; ++k) settleTail(order[k], ring);
  running = 0;
  // Drops what is left of the batch, since its samples are now in the ring and would otherwise be
  // played twice or read by a new tail.
  batchPos = batchLength = 0;
}

} // namespace Synth
} // namespace Steinberg

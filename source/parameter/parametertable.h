// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scales.h"
#include "fieldcount.h"
#include "parameterblock.h"
#include "parameterid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace Steinberg {
namespace Synth {

// The scale a continuous parameter converts through, or none: switches,
// stepped parameters and the few continuous ones without a scale show and
// take the normalized value itself.
using ParameterScale =
    std::variant<std::monostate, const Ondrel::LinearScale<double>*, const Ondrel::LogScale<double>*>;

// scaled(scale) with the scale object for a parameter that has one,
// unscaled() for one that has not.
template <typename Scaled, typename Unscaled>
auto throughScale(const ParameterScale& scale, Scaled&& scaled, Unscaled&& unscaled)
{
  if (const auto* linear = std::get_if<const Ondrel::LinearScale<double>*>(&scale)) return scaled(**linear);
  if (const auto* log = std::get_if<const Ondrel::LogScale<double>*>(&scale)) return scaled(**log);
  return unscaled();
}

// How the block stores a parameter and how a host value becomes that.
enum class ParameterKind : uint8_t {
  toggle,     // bool; on above 0.5
  stepped,    // int32_t item index 0..stepCount
  continuous, // double, the normalized value
};

// How a continuous parameter's value reads (valuetext.h).
enum class ValueUnit : uint8_t {
  number,         // the plain value, three significant digits
  hertz,          // Hz, kHz from 1000 Hz
  seconds,        // ms below a second
  semitoneSteps,  // whole semitones as the engine takes them: the floor
  cents,          // ct
  decibels,       // the plain value is a gain factor: dB, −∞ dB at 0
  squareDecibels, // the normalized value v sets a gain of v²: dB of that
  bendSemitones,  // pitch bend: (v − 0.5) × 4 semitones
};

// The names of a stepped parameter's items, in index order.
struct ItemNames {
  const char* const* names = nullptr;
  int32_t count = 0;

  constexpr const char* operator[](int32_t index) const { return names[index]; }
};

// Everything about one parameter: its id, where the block keeps it, how the
// controller publishes it. The default is the block's member initialiser.
struct ParameterRow {
  ParameterID id;
  ParameterKind kind;
  // Exactly the one of the three that matches the kind is set.
  bool ParameterBlock::*toggleField = nullptr;
  int32_t ParameterBlock::*indexField = nullptr;
  double ParameterBlock::*normalizedField = nullptr;
  const char16_t* title = nullptr;
  // Null: none for a scaled parameter, the title itself for the others.
  const char16_t* shortTitle = nullptr;
  ParameterScale scale {};
  ItemNames items {};
  ValueUnit unit = ValueUnit::number;
  // A MIDI controller's parameter: set by the host from MIDI, not part of
  // the state stream, not offered for automation, not in the editor.
  bool fromMidi = false;

  // The VST 3 step count: 1 for a switch, the highest item index for a
  // stepped parameter, 0 for a continuous one.
  constexpr int32_t stepCount() const
  {
    switch (kind) {
      case ParameterKind::toggle: return 1;
      case ParameterKind::stepped: return items.count - 1;
      default: return 0;
    }
  }
};

namespace parameterrows {

using ID = ParameterID;
using Block = ParameterBlock;
using Ondrel::Scales;

constexpr ParameterRow toggle(ID id, bool Block::*field, const char16_t* title)
{
  ParameterRow row {id, ParameterKind::toggle};
  row.toggleField = field;
  row.title = title;
  return row;
}

template <size_t N>
constexpr ParameterRow stepped(ID id, int32_t Block::*field, const char16_t* title, const char* const (&items)[N])
{
  ParameterRow row {id, ParameterKind::stepped};
  row.indexField = field;
  row.title = title;
  row.items = {items, static_cast<int32_t>(N)};
  return row;
}

// Scaled parameters have no short title of their own.
constexpr ParameterRow continuous(ID id, double Block::*field, const char16_t* title, ParameterScale scale,
                                  ValueUnit unit = ValueUnit::number, const char16_t* shortTitle = nullptr)
{
  ParameterRow row {id, ParameterKind::continuous};
  row.normalizedField = field;
  row.title = title;
  row.shortTitle = shortTitle;
  row.scale = scale;
  row.unit = unit;
  return row;
}

constexpr std::monostate unscaled {};
using Unit = ValueUnit;

constexpr ParameterRow midi(ParameterRow row)
{
  row.fromMidi = true;
  return row;
}

inline constexpr const char* syncTypes[] = {"Off", "Ratio", "Fixed-Master", "Fixed-Slave"};
inline constexpr const char* ptrOrders[] = {"Order 0", "Order 1", "Order 2", "Order 3", "Order 4",  "Order 5",
                                            "Order 6", "Order 7", "Order 8", "Order 9", "Order 10", "Sin"};
inline constexpr const char* filterTypes[] = {"LP", "HP", "BP", "Notch", "Bypass"};
inline constexpr const char* filterShapers[] = {"HardClip", "Tanh", "ShaperA", "ShaperB"};
inline constexpr const char* pedalStates[] = {"Up", "Down"};

// In member order of the block, which is the state stream's order and the
// order the controller registers them in.
inline constexpr std::array<ParameterRow, parameterCount> all {{
    toggle(ID::bypass, &Block::bypass, u"Bypass"),
    continuous(ID::osc1Gain, &Block::osc1Gain, u"Osc1Gain", &Scales::oscGain, Unit::decibels),
    continuous(ID::osc1Semi, &Block::osc1Semi, u"Osc1Semi", &Scales::semi, Unit::semitoneSteps),
    continuous(ID::osc1Cent, &Block::osc1Cent, u"Osc1Cent", &Scales::cent, Unit::cents),
    continuous(ID::osc1Sync, &Block::osc1Sync, u"Osc1Sync", &Scales::sync),
    stepped(ID::osc1SyncType, &Block::osc1SyncType, u"Osc1SyncType", syncTypes),
    stepped(ID::osc1PTROrder, &Block::osc1PTROrder, u"Osc1PTROrder", ptrOrders),
    continuous(ID::osc1Phase, &Block::osc1Phase, u"Osc1Phase", unscaled),
    toggle(ID::osc1PhaseLock, &Block::osc1PhaseLock, u"Osc1PhaseLock"),
    continuous(ID::osc2Gain, &Block::osc2Gain, u"Osc2Gain", &Scales::oscGain, Unit::decibels),
    continuous(ID::osc2Semi, &Block::osc2Semi, u"Osc2Semi", &Scales::semi, Unit::semitoneSteps),
    continuous(ID::osc2Cent, &Block::osc2Cent, u"Osc2Cent", &Scales::cent, Unit::cents),
    continuous(ID::osc2Sync, &Block::osc2Sync, u"Osc2Sync", &Scales::sync),
    stepped(ID::osc2SyncType, &Block::osc2SyncType, u"Osc2SyncType", syncTypes),
    stepped(ID::osc2PTROrder, &Block::osc2PTROrder, u"Osc2PTROrder", ptrOrders),
    continuous(ID::osc2Phase, &Block::osc2Phase, u"Osc2Phase", unscaled),
    toggle(ID::osc2PhaseLock, &Block::osc2PhaseLock, u"Osc2PhaseLock"),
    toggle(ID::osc2Invert, &Block::osc2Invert, u"Osc2Invert"),
    continuous(ID::fmOsc1ToSync1, &Block::fmOsc1ToSync1, u"FM Osc1 to Sync1", &Scales::fmToSync),
    continuous(ID::fmOsc1ToFreq2, &Block::fmOsc1ToFreq2, u"FM Osc1 to Freq2", &Scales::fmToFreq),
    continuous(ID::fmOsc2ToSync1, &Block::fmOsc2ToSync1, u"FM Osc2 to Sync1", &Scales::fmToSync),
    continuous(ID::gain, &Block::gain, u"Gain", &Scales::gain, Unit::decibels),
    continuous(ID::gainAttack, &Block::gainAttack, u"GainAttack", &Scales::envelopeA, Unit::seconds),
    continuous(ID::gainDecay, &Block::gainDecay, u"GainDecay", &Scales::envelopeD, Unit::seconds),
    continuous(ID::gainSustain, &Block::gainSustain, u"GainSustain", &Scales::envelopeS, Unit::decibels),
    continuous(ID::gainRelease, &Block::gainRelease, u"GainRelease", &Scales::envelopeR, Unit::seconds),
    continuous(ID::gainEnvCurve, &Block::gainEnvCurve, u"GainEnvCurve", unscaled),
    continuous(ID::cutoff, &Block::cutoff, u"Cutoff", &Scales::cutoff, Unit::hertz),
    continuous(ID::resonance, &Block::resonance, u"Resonance", &Scales::resonance),
    continuous(ID::feedback, &Block::feedback, u"Feedback", &Scales::feedback),
    continuous(ID::saturation, &Block::saturation, u"Saturation", &Scales::saturation, Unit::decibels),
    toggle(ID::dirtyBuffer, &Block::dirtyBuffer, u"DirtyBuffer"),
    stepped(ID::filterType, &Block::filterType, u"FilterType", filterTypes),
    stepped(ID::filterShaper, &Block::filterShaper, u"FilterShaper", filterShapers),
    continuous(ID::filterEnvAttack, &Block::filterEnvAttack, u"FilterEnvAttack", &Scales::envelopeA, Unit::seconds),
    continuous(ID::filterEnvDecay, &Block::filterEnvDecay, u"FilterEnvDecay", &Scales::envelopeD, Unit::seconds),
    continuous(ID::filterEnvSustain, &Block::filterEnvSustain, u"FilterEnvSustain", &Scales::envelopeS),
    continuous(ID::filterEnvRelease, &Block::filterEnvRelease, u"FilterEnvRelease", &Scales::envelopeR, Unit::seconds),
    continuous(ID::cutoffAmount, &Block::cutoffAmount, u"CutoffAmount", &Scales::cutoffAmount),
    continuous(ID::resonanceAmount, &Block::resonanceAmount, u"ResonanceAmount", unscaled),
    continuous(ID::keyToCutoff, &Block::keyToCutoff, u"Key to Cutoff", &Scales::keyAmount),
    continuous(ID::keyToFeedback, &Block::keyToFeedback, u"Key to Feedback", &Scales::keyAmount),
    continuous(ID::modEnvAttack, &Block::modEnvAttack, u"ModEnvAttack", &Scales::modEnvAttack, Unit::seconds),
    continuous(ID::modEnvCurve, &Block::modEnvCurve, u"ModEnvCurve", &Scales::modEnvCurve),
    continuous(ID::modEnvToFreq1, &Block::modEnvToFreq1, u"ModEnv to Freq1", &Scales::modToFreq),
    continuous(ID::modEnvToSync1, &Block::modEnvToSync1, u"ModEnv to Sync1", &Scales::modToSync),
    continuous(ID::modEnvToFreq2, &Block::modEnvToFreq2, u"ModEnv to Freq2", &Scales::modToFreq),
    continuous(ID::modEnvToSync2, &Block::modEnvToSync2, u"ModEnv to Sync2", &Scales::modToSync),
    continuous(ID::lfoFrequency, &Block::lfoFrequency, u"LFO Frequency", &Scales::lfoFrequency, Unit::hertz),
    continuous(ID::modNoise, &Block::modNoise, u"ModNoise", unscaled, Unit::number, u"LFO/Noise Mix"),
    continuous(ID::lfoToFreq1, &Block::lfoToFreq1, u"LFO to Freq1", &Scales::modToFreq),
    continuous(ID::lfoToSync1, &Block::lfoToSync1, u"LFO to Sync1", &Scales::modToSync),
    continuous(ID::lfoToFreq2, &Block::lfoToFreq2, u"LFO to Freq2", &Scales::modToFreq),
    continuous(ID::lfoToSync2, &Block::lfoToSync2, u"LFO to Sync2", &Scales::modToSync),
    midi(continuous(ID::volume, &Block::volume, u"Volume", unscaled, Unit::squareDecibels)),
    midi(continuous(ID::expression, &Block::expression, u"Expression", unscaled, Unit::squareDecibels)),
    midi(continuous(ID::pitchBend, &Block::pitchBend, u"Pitch Bend", unscaled, Unit::bendSemitones)),
    // Two items, so that the stored index follows the half-way rule of a
    // stepped value: from 0.5 on the pedal is down.
    midi(stepped(ID::sustain, &Block::sustainPedal, u"Sustain", pedalStates)),
}};

// --- what the compiler checks about the table --------------------------------

inline constexpr ParameterBlock probe {};

// Whether the row names a member of the block for its kind. The member
// pointer is tested rather than the member's address: with null checks
// kept (-fsanitize=null) GCC no longer takes an object's address for
// non-null in a constant expression.
constexpr bool namesItsField(const ParameterRow& row)
{
  switch (row.kind) {
    case ParameterKind::toggle: return row.toggleField != nullptr;
    case ParameterKind::stepped: return row.indexField != nullptr;
    default: return row.normalizedField != nullptr;
  }
}

// Where the probe keeps the row's member; for a row that names one.
constexpr const void* address(const ParameterRow& row)
{
  switch (row.kind) {
    case ParameterKind::toggle: return &(probe.*row.toggleField);
    case ParameterKind::stepped: return &(probe.*row.indexField);
    default: return &(probe.*row.normalizedField);
  }
}

constexpr bool eachIdOnce()
{
  for (int32_t id = 0; id < parameterCount; ++id) {
    int32_t found = 0;
    for (const ParameterRow& row : all) found += idNumber(row.id) == id;
    if (found != 1) return false;
  }
  return true;
}

constexpr bool rowsFollowTheMembers()
{
  for (size_t i = 0; i < all.size(); ++i) {
    if (!namesItsField(all[i]) || !all[i].title) return false;
    if (i > 0 && !(address(all[i]) > address(all[i - 1]))) return false;
  }
  return true;
}

constexpr bool oneFieldOfItsKind(const ParameterRow& row)
{
  const int set = (row.toggleField != nullptr) + (row.indexField != nullptr) + (row.normalizedField != nullptr);
  return set == 1 && (row.kind == ParameterKind::stepped) == (row.items.count > 1);
}

// The state stream holds exactly the rows before the first MIDI one.
constexpr bool storedRowsFirst()
{
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].fromMidi != (i >= static_cast<size_t>(storedParameterCount))) return false;
  return true;
}

constexpr bool everyRowHasOneField()
{
  for (const ParameterRow& row : all)
    if (!oneFieldOfItsKind(row)) return false;
  return true;
}

static_assert(eachIdOnce(), "every id from 0 to parameterCount - 1 has exactly one row");
static_assert(rowsFollowTheMembers(), "the rows name the block's members in member order, each with a title");
static_assert(everyRowHasOneField(), "each row sets the one field of its kind; only stepped rows have items");
static_assert(storedRowsFirst(), "the stored parameters come first, the MIDI controllers after them");
static_assert(fieldCount<ParameterBlock>() == all.size(), "every member of the block has a row");

// Row number of each id.
constexpr std::array<int32_t, parameterCount> rowOfId()
{
  std::array<int32_t, parameterCount> rows {};
  for (size_t i = 0; i < all.size(); ++i) rows[static_cast<size_t>(idNumber(all[i].id))] = static_cast<int32_t>(i);
  return rows;
}

inline constexpr std::array<int32_t, parameterCount> rowNumbers = rowOfId();

} // namespace parameterrows

// All parameters in registration order, which is the member order of
// ParameterBlock (osc2Phase and osc2PhaseLock before osc2Invert), so the
// parameter index a host sees matches the state stream's field order.
inline constexpr const std::array<ParameterRow, parameterCount>& parameterTable = parameterrows::all;

// The row of a parameter id, or null for an id no parameter has.
constexpr const ParameterRow* findParameter(int32_t id)
{
  if (id < 0 || id >= parameterCount) return nullptr;
  return &parameterTable[static_cast<size_t>(parameterrows::rowNumbers[static_cast<size_t>(id)])];
}

constexpr const ParameterRow& parameterRow(ParameterID id) { return *findParameter(idNumber(id)); }

namespace parameterrows {
template <typename Block, typename Visitor> void visitField(const ParameterRow& row, Block& block, Visitor& visit)
{
  const int32_t id = idNumber(row.id);
  switch (row.kind) {
    case ParameterKind::toggle: visit(id, block.*(row.toggleField)); break;
    case ParameterKind::stepped: visit(id, block.*(row.indexField)); break;
    case ParameterKind::continuous: visit(id, block.*(row.normalizedField)); break;
  }
}
} // namespace parameterrows

// Calls visit(id, field) for every field, in member order. The field is a
// bool&, int32_t& or double& (const for a const block).
template <typename Block, typename Visitor> void forEachField(Block& block, Visitor&& visit)
{
  for (const ParameterRow& row : parameterTable) parameterrows::visitField(row, block, visit);
}

// The same for the fields of the state stream only, in stream order.
template <typename Block, typename Visitor> void forEachStoredField(Block& block, Visitor&& visit)
{
  for (int32_t i = 0; i < storedParameterCount; ++i)
    parameterrows::visitField(parameterTable[static_cast<size_t>(i)], block, visit);
}

} // namespace Synth
} // namespace Steinberg

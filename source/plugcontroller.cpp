// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugcontroller.h"

#include "parameter/parameterblock.h"
#include "parameter/parameterconversion.h"
#include "parameter/parameterstate.h"
#include "parameter/parametertable.h"
#include "parameter/scaledparameter.h"

#include "pluginterfaces/base/ibstream.h"

#include <cmath>
#include <cstring>
#include <new>

#ifdef ZEMBREL_HAS_EDITOR
#include "gui/plugeditor.h"
#endif

namespace Steinberg {
namespace Synth {

using namespace Steinberg::Vst;

FUnknown* PlugController::createInstance(void* /*context*/)
{
  auto* controller = new (std::nothrow) PlugController();
  return controller ? static_cast<IEditController*>(controller) : nullptr;
}

tresult PLUGIN_API PlugController::initialize(FUnknown* context)
{
  // A failed base initialization (for example a second initialize) adds no
  // parameters but is not reported as a failure.
  if (EditController::initialize(context) != kResultOk) return kResultOk;
  registerParameters();
  return kResultOk;
}

void PlugController::registerParameters()
{
  const ParameterBlock defaults;
  for (const ParameterRow& row : parameterTable) {
    const ParamValue defaultValue = normalizedValue(defaults, row.id);
    // The MIDI controllers' parameters stay out of the hosts' automation
    // lists; hosts still set them through the MIDI mapping.
    int32 flags = row.fromMidi ? ParameterInfo::kNoFlags : ParameterInfo::kCanAutomate;
    if (row.id == ParameterID::bypass) flags |= ParameterInfo::kIsBypass;
    if (row.kind == ParameterKind::stepped)
      parameters.addParameter(new ItemListParameter(row, defaultValue, flags | ParameterInfo::kIsList));
    else
      parameters.addParameter(new ScaledParameter(row, defaultValue, flags));
  }
}

tresult PLUGIN_API PlugController::setComponentState(IBStream* stream)
{
  if (!stream) return kResultFalse;
  ParameterBlock state;
  if (!readState(state, stream)) return kResultFalse;
  // The MIDI controllers are not part of a state: they keep their values.
  for (const ParameterRow& row : parameterTable)
    if (!row.fromMidi) setParamNormalized(static_cast<ParamID>(row.id), normalizedValue(state, row.id));
  return kResultOk;
}

IPlugView* PLUGIN_API PlugController::createView(FIDString name)
{
  if (!name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
#ifdef ZEMBREL_HAS_EDITOR
  return new (std::nothrow) PlugEditor(this, editorScale);
#else
  return nullptr;
#endif
}

tresult PLUGIN_API PlugController::setParamNormalized(ParamID id, ParamValue value)
{
  // The SDK's parameters clamp into [0, 1] but keep a NaN.
  if (std::isnan(value)) value = 0.0;
  return EditController::setParamNormalized(id, value);
}

tresult PLUGIN_API PlugController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  if (!string) return kResultFalse;
  // The SDK prints the number of an unscaled parameter as it is given, and a
  // huge one would not fit the 128-unit text: only [0, 1] gets there.
  return EditController::getParamStringByValue(id, limitToUnitInterval(valueNormalized), string);
}

tresult PLUGIN_API PlugController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  if (!string) return kResultFalse;
  ParamValue parsed = 0.0;
  if (EditController::getParamValueByString(id, string, parsed) != kResultTrue) return kResultFalse;
  // Unscaled parameters take the typed number as the normalized value.
  if (std::isnan(parsed)) return kResultFalse;
  valueNormalized = limitToUnitInterval(parsed);
  return kResultTrue;
}

tresult PLUGIN_API PlugController::getMidiControllerAssignment(int32 /*busIndex*/, int16 /*channel*/,
                                                               CtrlNumber midiControllerNumber, ParamID& id)
{
  // The same on every bus and channel. The modulation wheel (CC 1) has no
  // target.
  ParameterID target;
  switch (midiControllerNumber) {
    case kCtrlVolume: target = ParameterID::volume; break;
    case kCtrlExpression: target = ParameterID::expression; break;
    case kPitchBend: target = ParameterID::pitchBend; break;
    case kCtrlSustainOnOff: target = ParameterID::sustain; break;
    default: return kResultFalse;
  }
  id = static_cast<ParamID>(target);
  return kResultOk;
}

} // namespace Synth
} // namespace Steinberg

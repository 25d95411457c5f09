// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/editorscale.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg {
namespace Synth {

// The edit controller: publishes the parameters, follows the processor's
// state when the host hands it over, maps MIDI volume, expression, pitch
// bend and the sustain pedal to their parameters and creates the editor. Keeps none of the
// sound's state: the host carries everything between it and the processor. What it keeps is the
// host's display scale, for the editors it creates.
class PlugController : public Vst::EditController, public Vst::IMidiMapping {
public:
  static FUnknown* createInstance(void* context);

  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API setComponentState(IBStream* stream) override;
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // Host values that are not numbers become 0; the parameters clamp the rest.
  tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
  tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                           Vst::String128 string) override;
  tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                           Vst::ParamValue& valueNormalized) override;

  tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber midiControllerNumber,
                                                 Vst::ParamID& id) override;

  OBJ_METHODS(PlugController, EditController)
  DEFINE_INTERFACES
  DEF_INTERFACE(IMidiMapping)
  END_DEFINE_INTERFACES(EditController)
  REFCOUNT_METHODS(EditController)

private:
  void registerParameters();

  // The content scale factor the host last set on an editor of this controller; a new editor
  // opens at it.
  Vst::EditorScale editorScale;
};

} // namespace Synth
} // namespace Steinberg

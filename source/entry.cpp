// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugcontroller.h"
#include "plugids.h"
#include "plugprocessor.h"
#include "version.h"

#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

// The module's load and unload hooks (InitModule, DeinitModule) come with the
// SDK library: they run the initializers that parts of the SDK register, such
// as VSTGUI's for the editor, and return true. The plug-in needs none of its
// own.

BEGIN_FACTORY_DEF(ZEMBREL_VENDOR, ZEMBREL_VENDOR_URL, ZEMBREL_VENDOR_EMAIL)

DEF_CLASS2(INLINE_UID_FROM_FUID(Steinberg::Synth::processorClassId), PClassInfo::kManyInstances, kVstAudioEffectClass,
           ZEMBREL_PROCESSOR_NAME, Vst::kDistributable, Vst::PlugType::kInstrumentSynth, ZEMBREL_VERSION_STRING,
           kVstVersionString, Steinberg::Synth::PlugProcessor::createInstance)

DEF_CLASS2(INLINE_UID_FROM_FUID(Steinberg::Synth::controllerClassId), PClassInfo::kManyInstances,
           kVstComponentControllerClass, ZEMBREL_CONTROLLER_NAME, 0, "", ZEMBREL_VERSION_STRING, kVstVersionString,
           Steinberg::Synth::PlugController::createInstance)

END_FACTORY

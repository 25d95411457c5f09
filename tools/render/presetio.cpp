// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetio.h"

#include "hosterror.h"
#include "plugininstance.h"
#include "outputfile.h"

#include "base/source/fobject.h"
#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/vstpresetkeys.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Zembrel {
namespace Render {

namespace {

FUID classIdOf(const PluginInstance& instance) { return FUID::fromTUID(instance.processorClassId().data()); }

std::string classIdText(const FUID& id)
{
  char8 text[64] = {};
  id.toString(text);
  return text;
}

// The characters an XML attribute value writes as entities.
constexpr std::pair<char, const char*> xmlEntities[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}};

// Text as an XML attribute value holds it.
std::string xmlAttribute(const std::string& text)
{
  std::string out;
  for (char c : text) {
    const auto entity =
        std::find_if(std::begin(xmlEntities), std::end(xmlEntities), [c](const auto& e) { return e.first == c; });
    if (entity != std::end(xmlEntities))
      out += entity->second;
    else
      out += c;
  }
  return out;
}

// The meta information chunk as the SDK's preset format describes it, with
// the instrument a preset is filed under. Hosts take a preset's name from
// its file name, so two files of one sound are the same bytes.
std::string metaInfo(const std::string& instrument)
{
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n\t<Attr id=\""
         + std::string(PresetAttributes::kInstrument) + "\" value=\"" + xmlAttribute(instrument)
         + "\" type=\"string\"/>\n</MetaInfo>\n";
}

// The value of the MusicalInstrument attribute of a preset's meta
// information, as metaInfo writes it and the XML escapes undone; empty
// without one.
std::string instrumentIn(PresetFile& preset)
{
  const PresetFile::Entry* entry = preset.getEntry(kMetaInfo);
  if (!entry || entry->size <= 0 || entry->size > (1 << 20)) return {};
  int32 size = static_cast<int32>(entry->size);
  std::string xml(size_t(size), '\0');
  if (!preset.readMetaInfo(xml.data(), size)) return {};
  xml.resize(size_t(size));
  const std::string key = std::string("id=\"") + PresetAttributes::kInstrument + "\" value=\"";
  const size_t start = xml.find(key);
  if (start == std::string::npos) return {};
  const size_t from = start + key.size();
  const size_t end = xml.find('"', from);
  if (end == std::string::npos) return {};
  std::string value;
  for (size_t i = from; i < end; ++i) {
    const auto entity = std::find_if(std::begin(xmlEntities), std::end(xmlEntities), [&](const auto& e) {
      return xml.compare(i, std::strlen(e.second), e.second) == 0;
    });
    if (xml[i] == '&' && entity != std::end(xmlEntities)) {
      value += entity->first;
      i += std::strlen(entity->second) - 1;
    } else {
      value += xml[i];
    }
  }
  return value;
}

} // namespace

std::string loadPreset(PluginInstance& instance, const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw HostError("cannot read preset " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw HostError("cannot read preset " + path + ": not a regular file");
  IPtr<IBStream> stream = owned(FileStream::open(path.c_str(), "rb"));
  if (!stream) throw HostError("cannot read preset " + path + ": " + std::strerror(errno));

  PresetFile preset(stream);
  if (!preset.readChunkList()) throw HostError(path + " is not a VST 3 preset file");
  const FUID expected = classIdOf(instance);
  if (preset.getClassID() != expected)
    throw HostError(path + ": preset is for another plug-in (class " + classIdText(preset.getClassID()) + ", "
                    + instance.className() + " is " + classIdText(expected) + ")");
  if (!preset.contains(kComponentState)) throw HostError(path + ": the preset holds no sound settings");
  if (!preset.restoreComponentState(&instance.component()))
    throw HostError(path + ": the plug-in did not accept the preset's settings (the file may be damaged)");
  instance.sendComponentStateToController();
  // State that only the controller keeps (views, display options) is a
  // nicety; a controller that keeps none declines it.
  if (preset.contains(kControllerState)) preset.restoreControllerState(&instance.controller());
  return instrumentIn(preset);
}

void savePreset(PluginInstance& instance, const std::string& path, const std::string& category)
{
  IPtr<MemoryStream> file = owned(new MemoryStream());
  PresetFile preset(file);
  preset.setClassID(classIdOf(instance));
  if (!preset.writeHeader() || !preset.storeComponentState(&instance.component()))
    throw HostError("cannot save preset " + path + ": the plug-in did not give its settings");

  IPtr<MemoryStream> controllerState = owned(new MemoryStream());
  if (instance.controller().getState(controllerState) == kResultOk && controllerState->getSize() > 0) {
    controllerState->seek(0, IBStream::kIBSeekSet, nullptr);
    if (!preset.storeControllerState(controllerState))
      throw HostError("cannot save preset " + path + ": the controller's settings could not be stored");
  }
  if (!category.empty()) {
    const std::string xml = metaInfo(category);
    if (!preset.writeMetaInfo(xml.c_str(), static_cast<int32>(xml.size())))
      throw HostError("cannot save preset " + path + ": its meta information could not be stored");
  }
  if (!preset.writeChunkList()) throw HostError("cannot save preset " + path);
  writeOutputFile(path, file->getData(), size_t(file->getSize()));
}

} // namespace Render
} // namespace Zembrel

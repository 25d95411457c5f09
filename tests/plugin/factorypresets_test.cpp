// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets as a DAW meets them: every built .vstpreset loads
// through the SDK's preset file code into a processor and its controller,
// holds exactly the state the processor then has, is filed under its name
// and its category's instrument, and holds the default sound except for
// the parameters that its text file sets.

#include "presettext.h"
#include "statelayout.h"
#include "testhost.h"

#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace ZembrelTest {
namespace {

namespace fs = std::filesystem;

// The two folders mirror each other: Category/Name.txt here becomes Category/Name.vstpreset in the
// folder below.
const fs::path presetSources = ZEMBREL_PRESET_SOURCES;
const fs::path builtPresets = ZEMBREL_FACTORY_PRESETS;

// A missing file gives empty bytes and no error, so the caller has to check for that.
Bytes fileBytes(const fs::path& path)
{
  std::ifstream stream(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::string trimmed(const std::string& text)
{
  // Text of blanks alone must leave here, since substr with npos as its start would throw. The
  // carriage return is in the set for files with Windows line ends.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The titles a preset's text file sets: the part before '=' of each line
// that is not a comment.
std::vector<std::string> titlesSetIn(const fs::path& text)
{
  std::vector<std::string> titles;
  std::ifstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    // "Cutoff = 800 # dark" is cut to "Cutoff = 800" here and to "Cutoff" below. Without a '#',
    // find gives npos and substr keeps the whole line.
    line = trimmed(line.substr(0, line.find('#')));
    // A line without '=' counts as a title in full, so a typing slip later fails as an unknown
    // title and is not skipped.
    if (!line.empty()) titles.push_back(trimmed(line.substr(0, line.find('='))));
  }
  return titles;
}

// Category/Name of every preset text, sorted.
std::vector<std::string> presetNames() { return Steinberg::Synth::presettext::presetNames(presetSources); }

// Asks a live controller, so the titles in the texts are held against those the module really
// registers.
std::map<std::string, ParamID> idsByTitle()
{
  Controller controller;
  std::map<std::string, ParamID> ids;
  for (int32 i = 0; i < controller.edit().getParameterCount(); ++i) {
    ParameterInfo info {};
    controller.edit().getParameterInfo(i, info);
    char title[256] = {};
    // 128 is the capacity of the title field in characters, not its length.
    UString(info.title, 128).toAscii(title, sizeof title);
    ids[title] = info.id;
  }
  return ids;
}

// The preset file carries the id of the class it belongs to, and the SDK's loader refuses a file
// with another id.
Steinberg::FUID processorId() { return Steinberg::FUID::fromTUID(processorClass().ID().data()); }

class FactoryPreset : public ::testing::TestWithParam<std::string> {
protected:
  fs::path text() const { return presetSources / (GetParam() + ".txt"); }
  fs::path built() const { return builtPresets / Steinberg::Synth::presettext::builtPresetFileName(GetParam()); }
};

TEST_P(FactoryPreset, LoadsThroughTheSdkPresetFileAndHoldsTheStateItLoads)
{
  const Bytes file = fileBytes(built());
  ASSERT_FALSE(file.empty()) << built();

  Processor processor;
  Controller controller;
  ByteStream in(file);
  ASSERT_TRUE(PresetFile::loadPreset(&in, processorId(), &processor.component(), &controller.edit()));

  // The file's state chunk is, byte for byte, the state the processor has
  // now and would save again.
  ByteStream again(file);
  PresetFile preset(&again);
  ASSERT_TRUE(preset.readChunkList());
  const PresetFile::Entry* state = preset.getEntry(kComponentState);
  ASSERT_NE(state, nullptr);
  ASSERT_LE(size_t(state->offset + state->size), file.size());
  EXPECT_EQ(Bytes(file.begin() + state->offset, file.begin() + state->offset + state->size), processor.stateBytes());

  // The controller shows what the processor plays.
  Controller fromState;
  ASSERT_EQ(fromState.loadComponentState(processor.stateBytes()), kResultOk);
  EXPECT_EQ(controller.normalizedValues(), fromState.normalizedValues());
}

// Hosts that sort presets read the instrument from the file's meta
// information (the name from the file's name).
TEST_P(FactoryPreset, IsFiledUnderItsCategorysInstrument)
{
  ByteStream in(fileBytes(built()));
  PresetFile preset(&in);
  ASSERT_TRUE(preset.readChunkList());
  ASSERT_TRUE(preset.contains(kMetaInfo));
  int32 size = preset.getEntry(kMetaInfo)->size;
  std::string xml(size_t(size), '\0');
  ASSERT_TRUE(preset.readMetaInfo(xml.data(), size));
  const std::string category = GetParam().substr(0, GetParam().find('/'));
  const std::string instrument = Steinberg::Synth::presettext::presetInstrument(presetSources, category);
  ASSERT_FALSE(instrument.empty()) << category << " is not in categories.list";
  EXPECT_NE(xml.find("<Attr id=\"MusicalInstrument\" value=\"" + instrument + "\" type=\"string\"/>"),
            std::string::npos)
      << xml;
}

// Works in both directions: a parameter the text names must differ from its default, and one it
// does not name must equal it. Both sides are read from state bytes, so exact comparison is right.
TEST_P(FactoryPreset, DiffersFromTheDefaultSoundInExactlyTheParametersItsTextSets)
{
  Processor processor;
  ByteStream in(fileBytes(built()));
  ASSERT_TRUE(PresetFile::loadPreset(&in, processorId(), &processor.component(), nullptr));
  const StateImage state(processor.stateBytes());
  const StateImage defaults = StateImage::defaults();

  const std::map<std::string, ParamID> ids = idsByTitle();
  std::set<int32_t> named;
  for (const std::string& title : titlesSetIn(text())) {
    const auto id = ids.find(title);
    ASSERT_NE(id, ids.end()) << "'" << title << "' is not a parameter's title";
    // insert answers false in second when the id is already there, which is how a title given
    // twice is found.
    EXPECT_TRUE(named.insert(int32_t(id->second)).second) << title << " is set twice";
  }
  for (const StateField& field : stateFields) {
    SCOPED_TRACE("parameter id " + std::to_string(field.id));
    if (named.count(field.id))
      EXPECT_NE(state.get(field.id), defaults.get(field.id)) << "set to its default";
    else
      EXPECT_EQ(state.get(field.id), defaults.get(field.id)) << "changed without being named";
  }
}

// Test names may hold only letters, digits and underscores: "Bass/Deep Sub 2" becomes
// "Bass_DeepSub2". Names must stay unique after this, so two presets may not differ in dropped
// characters alone.
std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
  std::string name;
  for (char c : info.param)
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (c == '/')
      name += '_';
  return name;
}

// The source folder is read when the tests are registered, so a new preset text gets its tests
// without a change here.
INSTANTIATE_TEST_SUITE_P(Factory, FactoryPreset, ::testing::ValuesIn(presetNames()), testName);

TEST(FactoryPresets, EveryTextInTheSourcesIsABuiltPresetAndNothingElseWasBuilt)
{
  std::set<std::string> expected;
  for (const std::string& name : presetNames())
    expected.insert(Steinberg::Synth::presettext::builtPresetFileName(name));
  std::set<std::string> built;
  for (const auto& entry : fs::recursive_directory_iterator(builtPresets))
    if (entry.is_regular_file()) built.insert(fs::relative(entry.path(), builtPresets).string());
  EXPECT_GE(expected.size(), 24u);
  EXPECT_EQ(built, expected);
}

} // namespace
} // namespace ZembrelTest

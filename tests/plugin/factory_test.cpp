// SPDX-License-Identifier: GPL-3.0-or-later
// The module's entry points and the factory's records, as a host reads them.

#include "projectversion.h"
#include "testhost.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>

namespace ZembrelTest {
namespace {

// The module's shared object inside the bundle, opened a second time: the
// loader hands out the instance that is already loaded.
class ModuleSymbols : public ::testing::Test {
protected:
  void SetUp() override
  {
    // RTLD_NOLOAD finds only what is already in the process, so the module has to be loaded before
    // dlopen is called.
    zembrelModule();
    handle = dlopen(ZEMBREL_VST3_BUNDLE "/Contents/x86_64-linux/Zembrel.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  void TearDown() override
  {
    // Even with RTLD_NOLOAD, dlopen counts a reference that has to be given back. The handle is
    // null here if SetUp failed, since TearDown runs then too.
    if (handle) dlclose(handle);
  }
  // F is a function type, not a pointer type. A name that is not exported gives null, so callers
  // assert the result before they call it.
  template <typename F> F* symbol(const char* name) { return reinterpret_cast<F*>(dlsym(handle, name)); }
  void* handle = nullptr;
};

TEST_F(ModuleSymbols, GetPluginFactoryReturnsTheSameFactoryEveryTime)
{
  using GetFactory = IPluginFactory* PLUGIN_API();
  auto* getFactory = symbol<GetFactory>("GetPluginFactory");
  ASSERT_NE(getFactory, nullptr);
  IPluginFactory* first = getFactory();
  IPluginFactory* second = getFactory();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, zembrelFactory().get().get());
  // Each call handed out one reference.
  second->release();
  first->release();
}

TEST_F(ModuleSymbols, EntryAndExitHooksSucceedAlsoWhenCalledAgain)
{
  using Entry = bool(void*);
  using Exit = bool();
  auto* entry = symbol<Entry>("ModuleEntry");
  auto* exit = symbol<Exit>("ModuleExit");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(exit, nullptr);
  // Balanced, so the module stays entered for the other tests.
  EXPECT_TRUE(entry(handle));
  EXPECT_TRUE(entry(handle));
  EXPECT_TRUE(exit());
  EXPECT_TRUE(exit());
}

TEST(Factory, DescribesTheVendor)
{
  const auto info = zembrelFactory().info();
  EXPECT_EQ(info.vendor(), "Tarvik");
  EXPECT_EQ(info.url(), "");
  EXPECT_NE(info.email().find('@'), std::string::npos);
  // Compared as a whole, so any further flag on the factory fails as well.
  EXPECT_EQ(info.flags(), PFactoryInfo::kUnicode);
}

// What differs between the two classes; the fields they share, such as cardinality and version,
// are checked directly in the loop.
struct ExpectedClass {
  const char* category;
  const char* name;
  uint32 classFlags;
  const char* subCategories;
};

TEST(Factory, ListsTheProcessorAndThenTheController)
{
  // The position in this array is the index passed to getClassInfo2, so the order of the rows is
  // part of what is tested.
  const ExpectedClass expected[] = {
      {kVstAudioEffectClass, "Zembrel", Vst::kDistributable, "Instrument|Synth"},
      {kVstComponentControllerClass, "ZembrelController", 0, ""},
  };
  // getClassInfo2 is not in the basic IPluginFactory, so the newer interface is queried first; the
  // pointer is null if the factory lacks it.
  FUnknownPtr<IPluginFactory2> factory2(zembrelFactory().get());
  ASSERT_TRUE(factory2);
  ASSERT_EQ(factory2->countClasses(), 2);

  for (int32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].name);
    PClassInfo2 info {};
    ASSERT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
    EXPECT_STREQ(info.category, expected[i].category);
    EXPECT_STREQ(info.name, expected[i].name);
    EXPECT_EQ(info.classFlags, expected[i].classFlags);
    EXPECT_STREQ(info.subCategories, expected[i].subCategories);
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    // With no vendor of its own, a class falls under the vendor in the factory's info.
    EXPECT_STREQ(info.vendor, "");
    EXPECT_STREQ(info.version, ZEMBREL_VERSION_STRING);
    // The SDK the module is really built with.
    EXPECT_STREQ(info.sdkVersion, kVstVersionString);
  }
}

// A host gets from the processor to its controller by this id: it asks the component for it and
// creates that class from the factory. An id that is not listed would leave the host without a
// controller.
TEST(Factory, TheProcessorNamesTheListedControllerClass)
{
  Processor processor;
  TUID controllerId {};
  ASSERT_EQ(processor.component().getControllerClassId(controllerId), kResultOk);
  EXPECT_EQ(VST3::UID::fromTUID(controllerId), controllerClass().ID());
  // Guards against one id used for both classes, which the comparison above would not notice.
  EXPECT_NE(processorClass().ID(), controllerClass().ID());
}

TEST(Factory, CreatesEachClassWithItsInterface)
{
  // The instances are held by temporary smart pointers, so each one is released at the end of its
  // statement.
  EXPECT_TRUE(zembrelFactory().createInstance<IComponent>(processorClass().ID()));
  EXPECT_TRUE(zembrelFactory().createInstance<IAudioProcessor>(processorClass().ID()));
  EXPECT_TRUE(zembrelFactory().createInstance<IEditController>(controllerClass().ID()));
  // Asking a class for an interface it does not have yields nothing.
  EXPECT_FALSE(zembrelFactory().createInstance<IEditController>(processorClass().ID()));
}

TEST(Factory, RefusesUnknownClassIds)
{
  const TUID unknown = INLINE_UID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
  // Starts as something other than null, so the check at the end proves that the factory cleared
  // the pointer. The address is never dereferenced.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_NE(zembrelFactory().get()->createInstance(unknown, IComponent::iid, &object), kResultOk);
  EXPECT_EQ(object, nullptr);
}

TEST(Bundle, CarriesAModuleInfoFileDescribingBothClasses)
{
  const auto path = VST3::Hosting::Module::getModuleInfoPath(ZEMBREL_VST3_BUNDLE);
  // The path is optional and is dereferenced next, so the test must stop here if the bundle has no
  // such file.
  ASSERT_TRUE(path);
  std::ifstream file(*path);
  std::stringstream text;
  text << file.rdbuf();
  // The quotes are part of the search, so the id must be a complete JSON string and not a piece of
  // a longer one.
  EXPECT_NE(text.str().find("\"" + processorClass().ID().toString() + "\""), std::string::npos);
  EXPECT_NE(text.str().find("\"" + controllerClass().ID().toString() + "\""), std::string::npos);
  // A plain text search, not a JSON parse: it relies on exactly one space after the colon.
  EXPECT_NE(text.str().find("\"Version\": \"" ZEMBREL_VERSION_STRING "\""), std::string::npos);
}

} // namespace
} // namespace ZembrelTest

// SPDX-License-Identifier: GPL-3.0-or-later
// The state hand-over under ThreadSanitizer: this binary builds the
// processor's own sources with instrumentation and runs the two-thread
// scenario on a processor object created directly, so any data race between
// setState/getState and process is reported (and fails the test).

#include "handoverscenario.h"
#include "plugprocessor.h"

#include <gtest/gtest.h>

namespace ZembrelTest {
namespace {

TEST(StateHandOverUnderThreadSanitizer, HasNoDataRace)
{
  HostApplication host;
  IPtr<Steinberg::Synth::PlugProcessor> processor = owned(new Steinberg::Synth::PlugProcessor());
  ASSERT_EQ(processor->initialize(&host), kResultOk);
  ProcessSetup setup {kRealtime, kSample32, 512, 48000.0};
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(processor->setActive(true), kResultOk);

  const HandOverOutcome outcome = runStateHandOver(*processor, *processor, 3000);
  EXPECT_GT(outcome.blocksRendered, 0);
  EXPECT_EQ(outcome.mismatches, 0);
  EXPECT_TRUE(outcome.settledOnLastState);

  processor->setActive(false);
  processor->terminate();
}

} // namespace
} // namespace ZembrelTest

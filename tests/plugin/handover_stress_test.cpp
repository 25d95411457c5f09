// SPDX-License-Identifier: GPL-3.0-or-later
// The state hand-over under load, through the real module: the UI thread
// loads and reads states while an audio thread renders block after block.

#include "handoverscenario.h"

#include <gtest/gtest.h>

namespace ZembrelTest {
namespace {

TEST(StateHandOver, StatesLoadedDuringPlaybackAreNeverTornOrLost)
{
  Processor processor;
  const HandOverOutcome outcome = runStateHandOver(processor.component(), processor.audio(), 20000);
  EXPECT_EQ(outcome.statesLoaded, 20000);
  EXPECT_GT(outcome.blocksRendered, 0);
  EXPECT_EQ(outcome.mismatches, 0);
  EXPECT_TRUE(outcome.settledOnLastState);

  // The audio thread has taken the last state over: the next block plays it
  // and getState still answers with it.
  Block(64).processWith(processor);
  EXPECT_EQ(processor.stateBytes(), uniformState(0.75, 2, 1).bytes);
}

} // namespace
} // namespace ZembrelTest

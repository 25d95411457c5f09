// SPDX-License-Identifier: GPL-3.0-or-later
// VSTGUI needs its platform set up once per process; a plug-in does that in
// its module entry, the test binary here.

#include <gtest/gtest.h>

// The platform module handle that the SDK's module entry would set; the
// editor's resources need none.
void* moduleHandle = nullptr;

bool InitModule();
bool DeinitModule();

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  InitModule();
  const int result = RUN_ALL_TESTS();
  DeinitModule();
  return result;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace Zembrel {
namespace Render {

// The plug-in could not be loaded or did not do what a host needs. The
// message is one line.
class HostError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace Render
} // namespace Zembrel

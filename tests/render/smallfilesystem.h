// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small file system that a test can fill: a tmpfs mounted on a folder in
// a mount namespace of the test process's own, so that no other process
// sees it (the processes the test starts do). Only root may mount it; where
// the machine does not allow it, whyNot() says so and the test skips.

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace Zembrel {
namespace Render {
namespace Testing {

class SmallFileSystem {
public:
  SmallFileSystem(const std::string& directory, uint64_t bytes) : where(directory)
  {
    if (::geteuid() != 0) {
      reason = "only root may mount the small file system that this test fills";
      return;
    }
    // Private, so that the mount does not spread to the namespace the test
    // was started in.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      reason = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
      return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("zembrel-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    isMounted = true;
  }
  ~SmallFileSystem()
  {
    if (isMounted) ::umount2(where.c_str(), MNT_DETACH);
  }

  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return isMounted; }
  const std::string& whyNot() const { return reason; }

  uint64_t freeBytes() const
  {
    struct statvfs info {};
    if (::statvfs(where.c_str(), &info) != 0) return 0;
    return uint64_t(info.f_bavail) * info.f_frsize;
  }

  // Takes all but about bytes of the free room with a file at path.
  bool leaveFree(uint64_t bytes, const std::string& path) const
  {
    const uint64_t available = freeBytes();
    if (available <= bytes) return available == bytes;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (file < 0) return false;
    const bool filled = ::posix_fallocate(file, 0, off_t(available - bytes)) == 0;
    ::close(file);
    return filled;
  }

private:
  std::string where;
  std::string reason;
  bool isMounted = false;
};

} // namespace Testing
} // namespace Render
} // namespace Zembrel

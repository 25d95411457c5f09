// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Parts of a test that must run as an ordinary user, the way a user
// without root's privileges meets the tool: in the test process when it is
// one already, else in a child process that has become nobody. The child
// is forked by GoogleTest's death-test machinery: its expectations are
// printed from there, and any failure ends it with an exit code that fails
// the test. Where the machine has no such user or the test may not become
// it, available() is false and whyNot() says why.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Zembrel {
namespace Render {
namespace Testing {

class OrdinaryUser {
public:
  OrdinaryUser()
  {
    if (::geteuid() != 0) {
      userId = ::geteuid();
      groupId = ::getegid();
      return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) {
      reason = "this machine has no user nobody to run as";
      return;
    }
    userId = nobody->pw_uid;
    groupId = nobody->pw_gid;
    switchesUser = true;
    // Whether this process may become that user at all (a container may
    // withhold the capability).
    const pid_t probe = ::fork();
    if (probe == 0) ::_exit(become() ? 0 : 1);
    int status = -1;
    if (probe < 0 || ::waitpid(probe, &status, 0) != probe || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      reason = "this process may not become the user nobody";
  }

  bool available() const { return reason.empty(); }
  const std::string& whyNot() const { return reason; }
  uid_t uid() const { return userId; }
  gid_t gid() const { return groupId; }

  // Makes a folder the user's, so that the user may make files in it.
  bool give(const std::string& path) const { return !switchesUser || ::chown(path.c_str(), userId, groupId) == 0; }

  // Runs body as the user; its expectations count for the calling test.
  void run(const std::function<void()>& body) const
  {
    if (!switchesUser) {
      body();
      return;
    }
    // _exit: what runs at a normal exit (a leak check among it) is the
    // test process's business, not this child's.
    EXPECT_EXIT(
        {
          if (!become()) ::_exit(2);
          body();
          std::fflush(stdout);
          ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "the part run as the user nobody failed (its expectations are printed above)";
  }

private:
  bool become() const { return ::setgroups(0, nullptr) == 0 && ::setgid(groupId) == 0 && ::setuid(userId) == 0; }

  uid_t userId = 0;
  gid_t groupId = 0;
  bool switchesUser = false;
  std::string reason;
};

} // namespace Testing
} // namespace Render
} // namespace Zembrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fresh directory for one test, removed with everything in it afterwards.

#include <dirent.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zembrel {
namespace Render {
namespace Testing {

// Creates a uniquely named directory under /tmp on construction and deletes it recursively on
// destruction, so it lasts exactly as long as the object's scope. The directory string is the only
// state: path(), file() and entries() work from it. It stays empty when creation failed, and the
// cleanup then does nothing.
class ScratchDirectory {
public:
  ScratchDirectory()
  {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/zembrel-render-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    directory = made ? made : "";
  }
  ~ScratchDirectory() { removeTree(directory); }

  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return directory; }
  std::string file(const std::string& name) const { return directory + "/" + name; }

  // Every entry, hidden ones included.
  std::vector<std::string> entries() const
  {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
    }
    return names;
  }

private:
  static void removeTree(const std::string& path)
  {
    if (path.empty()) return;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a directory is itself unlinked and its
    // target keeps its contents.
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
      if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          const std::string name = entry->d_name;
          // Following "." or ".." would recurse without end or climb out of the tree. Children go
          // first because rmdir only removes an empty directory.
          if (name != "." && name != "..") removeTree(path + "/" + name);
        }
        ::closedir(dir);
      }
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  std::string directory;
};

// stat follows symbolic links, so a dangling link counts as absent, as does a path that cannot be
// examined.
inline bool fileExists(const std::string& path)
{
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

} // namespace Testing
} // namespace Render
} // namespace Zembrel

/*
 * Creates a file beside its destination, lets the caller fill it through a descriptor, and moves
 * it into place with a rename. The committed flag ties the steps together: until the rename
 * succeeds, the destructor unlinks the temporary file, so an exception on the way needs no cleanup
 * by the caller. writeFileAtomically runs the whole sequence for data already in memory.
 */
#include "temporaryfile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zembrel {
namespace Render {

namespace {

std::string directoryOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp makes a file private to its owner; a finished render should have
// the permissions any new file gets.
mode_t regularFileMode()
{
  // umask can only be read by setting it, so the second call puts the old mask back. A mask of 022
  // gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& finalPath) : target(finalPath)
{
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw OutputError("cannot write " + target + ": it is a directory");
  if (fileNameOf(target).empty()) throw OutputError("cannot write " + target + ": no file name");

  const std::string directory = directoryOf(target);
  // The same directory means the same file system, which rename needs.
  const std::string pattern = directory + "/." + fileNameOf(target) + ".XXXXXX";
  // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = ::mkstemp(name.data());
  if (fd < 0) throw OutputError("cannot create a file in " + directory + ": " + std::strerror(errno));
  temporary = name.data();
  ::fchmod(fd, regularFileMode());
}

TemporaryFile::~TemporaryFile()
{
  if (fd >= 0) ::close(fd);
  if (!committed) ::unlink(temporary.c_str());
}

void TemporaryFile::commit()
{
  if (fd >= 0 && ::close(fd) != 0) {
    // Cleared before the throw so that the destructor does not close the descriptor a second time.
    fd = -1;
    throw OutputError("cannot write " + target + ": " + std::strerror(errno));
  }
  fd = -1;
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    throw OutputError("cannot rename the finished file to " + target + ": " + std::strerror(errno));
  committed = true;
}

void writeFileAtomically(const std::string& path, const void* data, size_t size)
{
  TemporaryFile file(path);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // A write may take fewer bytes than asked; the loop goes on from where it stopped.
    const ssize_t written = ::write(file.descriptor(), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw OutputError("cannot write " + path + ": " + std::strerror(errno));
    bytes += written;
    size -= size_t(written);
  }
  file.commit();
}

} // namespace Render
} // namespace Zembrel

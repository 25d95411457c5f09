// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace Zembrel {
namespace Render {

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int maximumLinkHops = 40;

std::string errorText() { return std::strerror(errno); }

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

// mkstemp makes a file private to its owner; a new render should have the
// permissions any new file gets.
mode_t newFileMode()
{
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isStandardOutputFile(const struct stat& info)
{
  struct stat out {};
  return ::fstat(1, &out) == 0 && sameFile(info, out);
}

// The path a chain of symbolic links ends in, for a chain whose end does
// not exist yet: that is where the new file belongs.
std::string endOfLinkChain(const std::string& path)
{
  std::string current = path;
  for (int hop = 0; hop < maximumLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
    if (length < 0) throw OutputError("cannot write " + path + ": " + errorText());
    const std::string link(buffer.data(), size_t(length));
    current = link.rfind('/', 0) == 0 ? link : directoryOf(current) + "/" + link;
  }
  throw OutputError("cannot write " + path + ": " + std::strerror(ELOOP));
}

const char* refusedKind(mode_t mode)
{
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISBLK(mode)) return "it is a block device (a disk or a partition), not a file";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a file";
}

// Writes everything, waiting where a non-blocking descriptor is full.
bool writeAll(int descriptor, const char* bytes, size_t size)
{
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait {descriptor, POLLOUT, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    if (written <= 0) return false;
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

// Copies all of from (from its start) to the current position of to.
bool copyAll(int from, int to)
{
  if (::lseek(from, 0, SEEK_SET) != 0) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!writeAll(to, buffer.data(), size_t(got))) return false;
  }
}

// A WAV file or a preset is no program: it does not run as its owner or
// group, whatever the file it replaces did.
mode_t withoutSetIdBits(mode_t mode) { return mode & ~mode_t(S_ISUID | S_ISGID); }

// Writing clears these bits only for a writer without the privilege to
// keep them; root's in-place rewrite would keep them.
void dropSetIdBits(int descriptor)
{
  struct stat info {};
  if (::fstat(descriptor, &info) == 0 && (info.st_mode & (S_ISUID | S_ISGID)))
    ::fchmod(descriptor, withoutSetIdBits(info.st_mode & 07777));
}

// Only a privileged process may give a file to another user; a user may
// still keep the group, being a member of it. Otherwise the new file is the
// user's own, as any file the user makes.
void keepOwnerAndGroup(int descriptor, uid_t owner, gid_t group)
{
  if (::fchown(descriptor, owner, group) == 0) return;
  if (::fchown(descriptor, uid_t(-1), group) == 0) return;
}

} // namespace

OutputFile::OutputFile(const std::string& path, Temporary temporaryKind) : shownName(path)
{
  try {
    open(path, temporaryKind);
  } catch (...) {
    release();
    throw;
  }
}

void OutputFile::open(const std::string& path, Temporary temporaryKind)
{
  if (path == "-") {
    shownName = "standard output";
    toStandardOutput = true;
    struct stat info {};
    if (::fstat(1, &info) != 0) throw OutputError("cannot write standard output: " + errorText());
    if (::isatty(1)) throw OutputError("standard output is a terminal; redirect it to a file or a pipe");
    destination = 1;
    openScratchInMemory();
    return;
  }
  if (fileNameOf(path).empty()) throw OutputError("cannot write " + path + ": no file name");

  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    toStandardOutput = isStandardOutputFile(info);
    if (S_ISREG(info.st_mode)) {
      // Through links and /dev/stdout alike, to the file itself.
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (!resolved) throw OutputError("cannot write " + path + ": " + errorText());
      const std::string real = resolved;
      std::free(resolved);
      openBesideRegularFile(real, &info, temporaryKind);
    } else if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
      openStream(path);
    } else {
      throw OutputError("cannot write " + path + ": " + refusedKind(info.st_mode));
    }
    return;
  }
  if (errno != ENOENT) throw OutputError("cannot write " + path + ": " + errorText());
  openBesideRegularFile(endOfLinkChain(path), nullptr, temporaryKind);
}

void OutputFile::openBesideRegularFile(const std::string& file, const struct stat* existing, Temporary temporaryKind)
{
  target = file;
  // A file the user may not write is refused before the render rather than
  // after it, although the rename could replace it: a read-only file says
  // "keep me". A hard-linked file is opened now for that; for the others
  // the access check opens nothing that a file watcher would see.
  if (existing && existing->st_nlink > 1) {
    kind = Kind::rewrittenInPlace;
    // Readable where it may be: where the file system cannot reserve room
    // itself, posix_fallocate reads each block before it writes into it.
    destination = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (destination < 0 && errno == EACCES) destination = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (destination < 0) throw OutputError("cannot write " + shownName + ": " + errorText());
    ownsDestination = true;
  } else if (existing) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      throw OutputError("cannot write " + shownName + ": " + errorText());
    kind = Kind::replaced;
    keepsIdentity = true;
    ownerId = existing->st_uid;
    groupId = existing->st_gid;
    mode = withoutSetIdBits(existing->st_mode & 07777);
  } else {
    kind = Kind::replaced;
  }

  const std::string directory = directoryOf(target);
  if (temporaryKind == Temporary::unnamedWherePossible) {
    // Linked in at commit through /proc/self/fd, so only where that is
    // there; open applies the umask to the mode as for any new file.
    fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0 && ::access("/proc/self/fd", X_OK) == 0) {
      unnamed = true;
      return;
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  const std::string pattern = directory + "/." + fileNameOf(target) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw OutputError("cannot create a file in " + directory + ": " + errorText());
  temporary = name.data();
  if (!existing) ::fchmod(fd, newFileMode());
}

void OutputFile::openStream(const std::string& path)
{
  // A FIFO blocks here until its reader opens it, as any writer would.
  destination = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (destination < 0) throw OutputError("cannot write " + path + ": " + errorText());
  ownsDestination = true;
  if (::isatty(destination)) throw OutputError("cannot write " + path + ": it is a terminal");
  openScratchInMemory();
}

void OutputFile::openScratchInMemory()
{
  kind = Kind::stream;
  fd = ::memfd_create("zembrel-render-output", MFD_CLOEXEC);
  if (fd < 0) throw OutputError("cannot write " + shownName + ": no memory for the file: " + errorText());
}

OutputFile::~OutputFile() { release(); }

void OutputFile::release()
{
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (ownsDestination && destination >= 0) ::close(destination);
  destination = -1;
  if (!committed && !temporary.empty()) ::unlink(temporary.c_str());
  temporary.clear();
}

void OutputFile::commit()
{
  const std::string failure = "cannot write " + shownName + ": ";
  switch (kind) {
    case Kind::stream:
      if (!copyAll(fd, destination)) throw OutputError(failure + errorText());
      if (ownsDestination) {
        const int closed = ::close(destination);
        destination = -1;
        if (closed != 0) throw OutputError(failure + errorText());
      }
      break;

    case Kind::rewrittenInPlace: {
      const off_t size = ::lseek(fd, 0, SEEK_END);
      if (size < 0) throw OutputError(failure + errorText());
      // The room for the whole file is taken before its first byte is
      // overwritten: on a full disk the old file stays as it was.
      if (const int error = size > 0 ? ::posix_fallocate(destination, 0, size) : 0)
        throw OutputError(failure + std::strerror(error) + "; it is left as it was");
      dropSetIdBits(destination);
      if (!copyAll(fd, destination) || ::ftruncate(destination, size) != 0 || ::fsync(destination) != 0)
        throw OutputError(failure + errorText());
      const int closed = ::close(destination);
      destination = -1;
      if (closed != 0) throw OutputError(failure + errorText());
      if (!unnamed) ::unlink(temporary.c_str());
      break;
    }

    case Kind::replaced:
      if (keepsIdentity) {
        keepOwnerAndGroup(fd, ownerId, groupId);
        ::fchmod(fd, mode);
      }
      if (::fsync(fd) != 0) throw OutputError(failure + errorText());
      if (unnamed) linkUnnamedOverTarget();
      if (::close(fd) != 0) {
        fd = -1;
        throw OutputError(failure + errorText());
      }
      fd = -1;
      if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw OutputError("cannot rename the finished file to " + target + ": " + errorText());
      break;
  }
  committed = true;
}

// The unnamed file gets a hidden name beside the target, which the rename
// of commit then moves over it: a link cannot replace a file, and the
// rename keeps the replacement atomic. Only a kill between the two steps
// leaves the hidden name behind.
void OutputFile::linkUnnamedOverTarget()
{
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  const std::string prefix = directoryOf(target) + "/." + fileNameOf(target) + ".";
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int k = 0; k < 6; ++k) name += letters[random() % (sizeof letters - 1)];
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  throw OutputError("cannot write " + shownName + ": " + errorText());
}

void writeOutputFile(const std::string& path, const void* data, size_t size)
{
  OutputFile file(path);
  if (!writeAll(file.descriptor(), static_cast<const char*>(data), size))
    throw OutputError("cannot write " + file.name() + ": " + errorText());
  file.commit();
}

} // namespace Render
} // namespace Zembrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace Zembrel {
namespace Render {

class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where a rendered WAV file or a saved preset goes. The bytes are written
// into descriptor() and reach the path the user named only at commit, in
// the way that changes nothing else:
// - a regular file (new or existing) is written into a temporary file in
//   its folder that has no name (O_TMPFILE) until commit links it in and
//   renames it over the old one, so that a failed, interrupted or killed
//   write leaves the old file untouched and nothing beside it; where the
//   file system has no such files, the temporary file has a hidden name
//   instead, which only a kill leaves behind; an existing file keeps its mode
//   (less the set-user-id and set-group-id bits) and, where the process may
//   set them, its owner and group;
// - a regular file with more than one name (a hard link) is rewritten in
//   place from that temporary file, so that all its names keep sharing it;
//   the room for all of it is reserved first, so that a full disk leaves
//   the old file whole;
// - an existing file the process may not write is refused, though the
//   rename could replace it;
// - a symbolic link is followed: its target is written, the link stays;
// - "-" (standard output), a FIFO or a character device is written straight
//   into, from a copy held in memory until commit: a WAV file's header is
//   completed last, and a stream cannot be rewound for it.
// Folders, block devices, sockets and terminals are refused.
class OutputFile {
public:
  // A stream's copy is held in memory; renders that could need more are
  // refused before they start.
  static constexpr uint64_t memoryLimitBytes = uint64_t(1) << 30;

  enum class Temporary {
    unnamedWherePossible,
    hiddenName, // as on a file system without O_TMPFILE
  };

  // path "-" is standard output. Throws OutputError when the path cannot
  // be written.
  explicit OutputFile(const std::string& path, Temporary temporaryKind = Temporary::unnamedWherePossible);
  ~OutputFile(); // removes the temporary file unless committed

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Seekable and empty at first; the OutputFile keeps ownership.
  int descriptor() const { return fd; }

  // The path as given, or "standard output".
  const std::string& name() const { return shownName; }
  // Empty when the bytes are held in memory or the temporary file has no
  // name.
  const std::string& temporaryPath() const { return temporary; }
  bool temporaryIsUnnamed() const { return unnamed; }
  bool heldInMemory() const { return kind == Kind::stream; }
  // Standard output, also when named by a path such as /dev/stdout: the
  // tool's own messages must then go elsewhere.
  bool isStandardOutput() const { return toStandardOutput; }

  // Puts the written bytes where the path says. Throws OutputError.
  void commit();

private:
  enum class Kind { replaced, rewrittenInPlace, stream };

  void open(const std::string& path, Temporary temporaryKind);
  void release(); // closes what is open, removes an uncommitted temporary file
  void openBesideRegularFile(const std::string& target, const struct stat* existing, Temporary temporaryKind);
  void linkUnnamedOverTarget();
  void openStream(const std::string& path);
  void openScratchInMemory();

  std::string shownName;
  Kind kind = Kind::replaced;
  std::string target;    // the regular file that commit writes
  std::string temporary; // replaced or rewrittenInPlace, when it has a name
  bool unnamed = false;  // replaced or rewrittenInPlace: O_TMPFILE
  int fd = -1;
  int destination = -1; // stream, rewrittenInPlace: where commit writes
  bool ownsDestination = false;
  bool keepsIdentity = false; // replaced: the old file's mode and owner
  unsigned ownerId = 0;
  unsigned groupId = 0;
  unsigned mode = 0;
  bool toStandardOutput = false;
  bool committed = false;
};

// Writes size bytes to path through an OutputFile. Throws OutputError.
void writeOutputFile(const std::string& path, const void* data, size_t size);

} // namespace Render
} // namespace Zembrel

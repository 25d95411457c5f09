#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Zembrel {
namespace Render {

class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file created under a hidden temporary name next to its final path and
// renamed to that path only by commit, so that a failed or interrupted
// write never leaves a partial file under the name the user asked for. The
// file gets the permissions of an ordinary new file.
class TemporaryFile {
public:
  // Throws OutputError when the file cannot be created there.
  explicit TemporaryFile(const std::string& finalPath);
  ~TemporaryFile(); // removes the file unless committed

  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The open descriptor; whoever takes it over closes it.
  int descriptor() const { return fd; }
  void descriptorClosed() { fd = -1; }

  const std::string& path() const { return temporary; }
  const std::string& finalPath() const { return target; }

  // Closes the descriptor if still open and renames. Throws OutputError.
  void commit();

private:
  std::string target;
  std::string temporary;
  int fd = -1;
  bool committed = false;
};

// Writes size bytes to path through a TemporaryFile. Throws OutputError.
void writeFileAtomically(const std::string& path, const void* data, size_t size);

} // namespace Render
} // namespace Zembrel

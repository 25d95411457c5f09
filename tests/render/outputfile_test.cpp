// SPDX-License-Identifier: GPL-3.0-or-later
// Where OutputFile puts its bytes for each kind of path, all inside a
// scratch folder: no device node of the system is ever opened.

#include "ordinaryuser.h"
#include "outputfile.h"
#include "scratchdirectory.h"
#include "smallfilesystem.h"
#include "tooltesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Zembrel {
namespace Render {
namespace {

using Testing::fileContents;
using Testing::OrdinaryUser;
using Testing::ScratchDirectory;
using Testing::SmallFileSystem;

// Thirteen bytes replace thirty-nine, so a file rewritten in place without being cut to its new
// length would show the tail of the old text.
const std::string newBytes = "the new bytes";
const std::string oldBytes = "the old bytes, longer than the new ones";

// Makes a file with exactly these bytes and this mode. A failed ASSERT returns from this helper
// but not from the test that called it.
void writeText(const std::string& path, const std::string& text, mode_t mode = 0644)
{
  // With a mode such as 0444 this works for a new file, since the mode does not limit the
  // descriptor that creates it. An ordinary user could not open the same file for writing again.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  ASSERT_GE(file, 0) << path;
  ASSERT_EQ(::write(file, text.data(), text.size()), ssize_t(text.size()));
  ::close(file);
  // The mode given to open() is reduced by the umask and ignored for a file that exists, and a
  // write can clear set-id bits. Setting the mode last makes it exact.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Uses lstat, so a symbolic link is described itself and not its target; the checks that a link is
// still a link depend on that.
struct stat statusOf(const std::string& path)
{
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::string linkTarget(const std::string& path)
{
  char target[4096] = {};
  // readlink adds no terminating zero, so the length it returns bounds the string. A path that is
  // no link gives an empty string.
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  return length < 0 ? "" : std::string(target, size_t(length));
}

// Each kind of path: what is there before, the path handed to
// OutputFile, and what must be there after the commit.
struct PathKind {
  const char* name;
  // Sets up the scratch folder and returns the path to write to, which may be a link and not the
  // file that gets the bytes.
  std::function<std::string(const ScratchDirectory&)> prepare;
  // Looks at the same folder after the write.
  std::function<void(const ScratchDirectory&)> check;
};

std::vector<PathKind> pathKinds()
{
  return {
      {"new file", [](const ScratchDirectory& s) { return s.file("new.bin"); },
       [](const ScratchDirectory& s) {
         EXPECT_EQ(fileContents(s.file("new.bin")), newBytes);
         // A new file gets the usual 0666 less the umask: 0666 & ~022 = 0644. The test that runs
         // these cases sets that umask.
         EXPECT_EQ(statusOf(s.file("new.bin")).st_mode & 07777, 0644u) << "umask 022";
       }},
      {"existing file of mode 640",
       [](const ScratchDirectory& s) {
         writeText(s.file("old.bin"), oldBytes, 0640);
         return s.file("old.bin");
       },
       [](const ScratchDirectory& s) {
         EXPECT_EQ(fileContents(s.file("old.bin")), newBytes);
         // The old file's mode is kept; a newly made file would have 0644 under this umask.
         EXPECT_EQ(statusOf(s.file("old.bin")).st_mode & 07777, 0640u);
       }},
      {"symbolic link to a file",
       [](const ScratchDirectory& s) {
         writeText(s.file("target.bin"), oldBytes, 0600);
         ::symlink("target.bin", s.file("link.bin").c_str());
         return s.file("link.bin");
       },
       [](const ScratchDirectory& s) {
         // Renaming a new file over the given path would have replaced the link itself, so the
         // link has to be still there and the target has to have the new bytes.
         EXPECT_TRUE(S_ISLNK(statusOf(s.file("link.bin")).st_mode));
         EXPECT_EQ(linkTarget(s.file("link.bin")), "target.bin");
         EXPECT_EQ(fileContents(s.file("target.bin")), newBytes);
         EXPECT_EQ(statusOf(s.file("target.bin")).st_mode & 07777, 0600u);
       }},
      {"chain of links into another folder",
       [](const ScratchDirectory& s) {
         ::mkdir(s.file("takes").c_str(), 0755);
         writeText(s.file("takes/take.bin"), oldBytes);
         ::symlink(s.file("takes/take.bin").c_str(), s.file("first.bin").c_str());
         ::symlink("first.bin", s.file("second.bin").c_str());
         // second.bin leads to first.bin by a relative link, and that one to takes/take.bin by an
         // absolute one, so both forms have to be followed.
         return s.file("second.bin");
       },
       [](const ScratchDirectory& s) {
         EXPECT_EQ(linkTarget(s.file("second.bin")), "first.bin");
         EXPECT_EQ(linkTarget(s.file("first.bin")), s.file("takes/take.bin"));
         EXPECT_EQ(fileContents(s.file("takes/take.bin")), newBytes);
         // The three entries are the folder takes and the two links.
         EXPECT_EQ(s.entries().size(), 3u) << "no temporary file left here";
       }},
      {"link whose target does not exist yet",
       [](const ScratchDirectory& s) {
         ::symlink("later.bin", s.file("dangling.bin").c_str());
         return s.file("dangling.bin");
       },
       [](const ScratchDirectory& s) {
         // The link stays, and the file it names is created where it points.
         EXPECT_TRUE(S_ISLNK(statusOf(s.file("dangling.bin")).st_mode));
         EXPECT_EQ(fileContents(s.file("later.bin")), newBytes);
       }},
      {"one name of a hard-linked pair",
       [](const ScratchDirectory& s) {
         writeText(s.file("a.bin"), oldBytes, 0640);
         ::link(s.file("a.bin").c_str(), s.file("b.bin").c_str());
         return s.file("b.bin");
       },
       [](const ScratchDirectory& s) {
         const struct stat a = statusOf(s.file("a.bin"));
         const struct stat b = statusOf(s.file("b.bin"));
         // A rename would give b.bin a new inode and leave a.bin with the old bytes. The same
         // inode under both names shows that the existing file was rewritten.
         EXPECT_EQ(a.st_ino, b.st_ino) << "the pair is not split";
         EXPECT_EQ(a.st_nlink, 2u);
         EXPECT_EQ(fileContents(s.file("a.bin")), newBytes);
         EXPECT_EQ(a.st_mode & 07777, 0640u);
       }},
  };
}

TEST(OutputFile, EachKindOfPathGetsTheBytesWhereTheUserExpectsThem)
{
  // The expected mode of a new file depends on the umask, so it is fixed here. It belongs to the
  // whole process and is put back after the loop for the other tests.
  const mode_t previous = ::umask(022);
  for (const PathKind& kind : pathKinds()) {
    SCOPED_TRACE(kind.name);
    ScratchDirectory scratch;
    const std::string path = kind.prepare(scratch);
    writeOutputFile(path, newBytes.data(), newBytes.size());
    kind.check(scratch);
    // Temporary files with a name start with a dot, and none of the files the cases make do, so a
    // leading dot gives away a leftover.
    for (const std::string& entry : scratch.entries()) EXPECT_NE(entry[0], '.') << "left behind: " << entry;
  }
  ::umask(previous);
}

TEST(OutputFile, AReplacedFileIsANewFileAndAHardLinkTheSameOne)
{
  ScratchDirectory scratch;
  writeText(scratch.file("single.bin"), oldBytes);
  writeText(scratch.file("pair.bin"), oldBytes);
  ::link(scratch.file("pair.bin").c_str(), scratch.file("pair2.bin").c_str());
  // Inode numbers tell a replaced file from a rewritten one. A new file exists beside the old one
  // until the rename, so it cannot have the same number.
  const ino_t single = statusOf(scratch.file("single.bin")).st_ino;
  const ino_t pair = statusOf(scratch.file("pair.bin")).st_ino;

  writeOutputFile(scratch.file("single.bin"), newBytes.data(), newBytes.size());
  writeOutputFile(scratch.file("pair.bin"), newBytes.data(), newBytes.size());

  // Renamed over: a reader that has the old file open keeps reading it.
  EXPECT_NE(statusOf(scratch.file("single.bin")).st_ino, single);
  // The hard-linked file keeps its inode, which is how the new bytes show under pair2.bin although
  // only pair.bin was written to.
  EXPECT_EQ(statusOf(scratch.file("pair.bin")).st_ino, pair);
  EXPECT_EQ(fileContents(scratch.file("pair2.bin")), newBytes);
  EXPECT_EQ(scratch.entries().size(), 3u);
}

TEST(OutputFile, AnAbandonedWriteLeavesTheOldFileAndNoTemporaryOne)
{
  // Both kinds of temporary file are tried with a single name and with a hard link, four runs in
  // all, since each combination has its own way of cleaning up.
  for (auto temporary : {OutputFile::Temporary::unnamedWherePossible, OutputFile::Temporary::hiddenName}) {
    const bool unnamed = temporary == OutputFile::Temporary::unnamedWherePossible;
    for (bool hardLinked : {false, true}) {
      SCOPED_TRACE(std::string(hardLinked ? "hard-linked" : "single name") + (unnamed ? ", unnamed" : ", hidden"));
      ScratchDirectory scratch;
      writeText(scratch.file("take.bin"), oldBytes);
      if (hardLinked) ::link(scratch.file("take.bin").c_str(), scratch.file("other.bin").c_str());
      const std::vector<std::string> before = scratch.entries();
      {
        // The object goes out of scope without commit(), and that is what abandons the write.
        OutputFile file(scratch.file("take.bin"), temporary);
        ASSERT_EQ(::write(file.descriptor(), newBytes.data(), newBytes.size()), ssize_t(newBytes.size()));
        // The folders of the tests are on file systems with O_TMPFILE.
        EXPECT_EQ(file.temporaryIsUnnamed(), unnamed);
        if (unnamed) {
          EXPECT_EQ(file.temporaryPath(), "");
          EXPECT_EQ(scratch.entries(), before) << "nothing beside the file while it is written";
        } else {
          // The hidden file lies in the target's own folder, as a rename works within one file
          // system only. Its name is a dot, the target's name, another dot and a varying rest.
          EXPECT_EQ(file.temporaryPath().rfind(scratch.path() + "/.take.bin.", 0), 0u) << file.temporaryPath();
        }
        // Even after the write through the descriptor, the target must not change before commit().
        EXPECT_EQ(fileContents(scratch.file("take.bin")), oldBytes);
      }
      EXPECT_EQ(fileContents(scratch.file("take.bin")), oldBytes);
      EXPECT_EQ(scratch.entries(), before);
    }
  }
}

TEST(OutputFile, AReplacedFileKeepsItsOwnerWherePermitted)
{
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  ScratchDirectory scratch;
  writeText(scratch.file("theirs.bin"), oldBytes, 0664);
  // The ids are plain numbers and need no account on the machine. They differ from root's, so a
  // file that was merely created anew would show.
  ASSERT_EQ(::chown(scratch.file("theirs.bin").c_str(), 4321, 8765), 0);
  writeOutputFile(scratch.file("theirs.bin"), newBytes.data(), newBytes.size());
  const struct stat info = statusOf(scratch.file("theirs.bin"));
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// Takes a copy to sort, so that comparisons do not depend on the order in which a folder lists its
// names.
std::vector<std::string> sorted(std::vector<std::string> names)
{
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, AHardLinkedFileOnAFullDiskKeepsItsOldBytesUnderBothNames)
{
  ScratchDirectory scratch;
  SmallFileSystem disk(scratch.path(), 512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const std::string take = scratch.file("take.wav");
  const std::string other = scratch.file("other.wav");
  // The old file has 40 KiB, the new one 100 KiB, and 120 KiB are left free. A full copy beside
  // the old file leaves 20 KiB, but growing the old file takes 60 KiB more. The shortage therefore
  // has to be noticed before the first old byte is overwritten.
  const std::string oldFile(40 * 1024, 'o');
  const std::string newFile(100 * 1024, 'n');
  writeText(take, oldFile);
  ASSERT_EQ(::link(take.c_str(), other.c_str()), 0);
  // Room for the new file beside the old one, but not for the old one to
  // grow to the new one's size as well: rewritten in place, it would be
  // cut off part-way.
  ASSERT_TRUE(disk.leaveFree(120 * 1024, scratch.file("filler")));

  try {
    writeOutputFile(other, newFile.data(), newFile.size());
    ADD_FAILURE() << "wrote onto a full disk";
  } catch (const OutputError& error) {
    // The message names the path that was passed in, not the other name of the same file, and
    // promises that the file is unchanged, which the next checks confirm.
    EXPECT_EQ(std::string(error.what()), "cannot write " + other + ": No space left on device; it is left as it was");
  }
  // Not EXPECT_EQ: a failure would print 100 KiB.
  EXPECT_TRUE(fileContents(take) == oldFile) << "the first name lost its old bytes";
  EXPECT_TRUE(fileContents(other) == oldFile) << "the second name lost its old bytes";
  EXPECT_EQ(statusOf(take).st_nlink, 2u);
  EXPECT_EQ(sorted(scratch.entries()), (std::vector<std::string> {"filler", "other.wav", "take.wav"}));

  // With the room, the same write goes through under both names.
  ::unlink(scratch.file("filler").c_str());
  writeOutputFile(other, newFile.data(), newFile.size());
  EXPECT_TRUE(fileContents(take) == newFile) << "the new bytes did not arrive under both names";
  // The successful write has to go through the shared inode as well, not split the pair.
  EXPECT_EQ(statusOf(take).st_ino, statusOf(other).st_ino);
}

// An existing file with a set-id bit, and its mode after the new bytes
// replaced it.
struct SetIdCase {
  const char* name;
  mode_t before;
  // A file with a second name is rewritten in place and keeps its inode, so its old bits have to
  // be removed there and not just left off a new file.
  bool hardLinked;
  mode_t after;
};

// Shared by two tests, one of which runs it in a child process as another user, so it uses nothing
// but the folder it is given.
void checkThatNoSetIdBitIsKept(const ScratchDirectory& scratch)
{
  const SetIdCase cases[] = {
      {"set-user-id", 04755, false, 0755},
      {"set-group-id", 02750, false, 0750},
      {"both", 06755, false, 0755},
      {"set-user-id, hard-linked", 04755, true, 0755},
      {"set-group-id, hard-linked", 02750, true, 0750},
      {"sticky, which means nothing for a file", 01644, false, 01644},
  };
  for (const SetIdCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share this name, so both names are unlinked at the end of each round. The second
    // unlink simply fails where no link was made.
    const std::string path = scratch.file("take.wav");
    writeText(path, oldBytes, c.before);
    // Some systems drop such a bit silently when the mode is set. The case would then prove
    // nothing, so the starting mode is checked first.
    ASSERT_EQ(statusOf(path).st_mode & 07777, c.before) << "the user may set these bits on a file of the user's own";
    if (c.hardLinked) {
      ASSERT_EQ(::link(path.c_str(), scratch.file("other.wav").c_str()), 0);
    }
    writeOutputFile(path, newBytes.data(), newBytes.size());
    EXPECT_EQ(fileContents(path), newBytes);
    // The permission bits have to survive while the set-id bits go: 04755 becomes 0755. The sticky
    // bit is no set-id bit and stays.
    EXPECT_EQ(statusOf(path).st_mode & 07777, c.after);
    ::unlink(path.c_str());
    ::unlink(scratch.file("other.wav").c_str());
  }
}

TEST(OutputFile, NoSetIdBitIsCarriedOverToTheNewFile)
{
  // For root, Linux does not clear set-id bits when a file is written, so run as root this test
  // shows that OutputFile drops them itself.
  ScratchDirectory scratch;
  checkThatNoSetIdBitIsKept(scratch);
}

TEST(OutputFile, NoSetIdBitIsCarriedOverForAnOrdinaryUser)
{
  OrdinaryUser user;
  if (!user.available()) GTEST_SKIP() << user.whyNot();
  ScratchDirectory scratch;
  // The folder was made by the test process, so the user needs to own it before making files in
  // it.
  ASSERT_TRUE(user.give(scratch.path()));
  // When a child process runs this, it leaves through _exit and does not destroy the scratch
  // folder; the parent does that.
  user.run([&] { checkThatNoSetIdBitIsKept(scratch); });
}

TEST(OutputFile, AFileTheUserMayNotWriteIsRefusedBeforeAnythingIsWritten)
{
  OrdinaryUser user;
  if (!user.available()) GTEST_SKIP() << user.whyNot();
  ScratchDirectory scratch;
  ASSERT_TRUE(user.give(scratch.path()));
  user.run([&] {
    for (bool hardLinked : {false, true}) {
      SCOPED_TRACE(hardLinked ? "hard-linked" : "single name");
      // Each round has its own file name, because writeText could not open the first round's
      // read-only file again.
      const std::string path = scratch.file(hardLinked ? "linked.wav" : "single.wav");
      writeText(path, oldBytes, 0444);
      if (hardLinked) {
        ASSERT_EQ(::link(path.c_str(), scratch.file("linked-too.wav").c_str()), 0);
      }
      try {
        // The refusal has to come from the constructor, before a caller has rendered or written
        // anything. A rename would need no write permission on the file itself, just on its
        // folder, so the permission has to be checked separately.
        OutputFile file(path);
        ADD_FAILURE() << "opened a file of mode 444 for replacing";
      } catch (const OutputError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot write " + path + ": Permission denied");
      }
      EXPECT_EQ(fileContents(path), oldBytes);
      EXPECT_EQ(statusOf(path).st_mode & 07777, 0444u);
    }
    // Checked once after both rounds: the three names are the ones the rounds made.
    EXPECT_EQ(sorted(scratch.entries()), (std::vector<std::string> {"linked-too.wav", "linked.wav", "single.wav"}))
        << "no temporary file";
  });
}

TEST(OutputFile, RootMayReplaceAReadOnlyFileWhichStaysReadOnly)
{
  if (::geteuid() != 0) GTEST_SKIP() << "only root may write a file of mode 444";
  ScratchDirectory scratch;
  writeText(scratch.file("take.wav"), oldBytes, 0444);
  writeOutputFile(scratch.file("take.wav"), newBytes.data(), newBytes.size());
  EXPECT_EQ(fileContents(scratch.file("take.wav")), newBytes);
  // The mode is carried over to the new file even where it forbids writing.
  EXPECT_EQ(statusOf(scratch.file("take.wav")).st_mode & 07777, 0444u);
}

TEST(OutputFile, AFifoIsWrittenStraightIntoAtCommit)
{
  ScratchDirectory scratch;
  const std::string fifo = scratch.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until the other end is opened too, so the reader needs a thread of its
  // own; in one thread the test would wait forever.
  std::future<std::string> reader = std::async(std::launch::async, [&] { return fileContents(fifo); });
  {
    OutputFile file(fifo);
    // A pipe cannot seek, yet the header is written last. The bytes are therefore gathered in
    // memory and sent in order at commit.
    EXPECT_TRUE(file.heldInMemory());
    EXPECT_TRUE(file.temporaryPath().empty());
    // The header comes last, as a WAV writer does it.
    ASSERT_EQ(::write(file.descriptor(), "....body", 8), 8);
    // Overwrites the four dots at offset 0, so "....body" becomes "headbody" before the pipe gets
    // any of it.
    ASSERT_EQ(::pwrite(file.descriptor(), "head", 4, 0), 4);
    file.commit();
  }
  // get() waits for the reader, which finishes when the writing end is closed.
  EXPECT_EQ(reader.get(), "headbody");
  EXPECT_TRUE(S_ISFIFO(statusOf(fifo).st_mode));
  EXPECT_EQ(scratch.entries(), std::vector<std::string> {"pipe"});
}

TEST(OutputFile, PathsThatAreNoFileAreRefusedByName)
{
  ScratchDirectory scratch;
  writeText(scratch.file("plain.bin"), oldBytes);
  ::symlink("loop-b", scratch.file("loop-a").c_str());
  ::symlink("loop-a", scratch.file("loop-b").c_str());
  const std::string socketPath = scratch.file("socket");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding is what creates the socket's entry in the folder; nobody needs to listen or connect
  // for this test.
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    std::string message;
  };
  // A missing folder is reported under the folder's name, but a file used as a folder under the
  // whole path. The two links point at each other, so following them cannot end. A trailing slash
  // leaves no name for a file to create.
  const Case cases[] = {
      {scratch.path(), "cannot write " + scratch.path() + ": it is a directory"},
      {scratch.file("none/out.bin"), "cannot create a file in " + scratch.file("none") + ": No such file or directory"},
      {scratch.file("plain.bin/out.bin"), "cannot write " + scratch.file("plain.bin/out.bin") + ": Not a directory"},
      {scratch.file("loop-a"), "cannot write " + scratch.file("loop-a") + ": Too many levels of symbolic links"},
      {socketPath, "cannot write " + socketPath + ": it is a socket"},
      {scratch.path() + "/", "cannot write " + scratch.path() + "/: no file name"},
  };
  const std::vector<std::string> before = scratch.entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      OutputFile file(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const OutputError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  ::close(listening);
  // None of the refused paths may leave a file behind, and the plain file that was used as a
  // folder keeps its bytes.
  EXPECT_EQ(scratch.entries().size(), before.size());
  EXPECT_EQ(fileContents(scratch.file("plain.bin")), oldBytes);
}

} // namespace
} // namespace Render
} // namespace Zembrel

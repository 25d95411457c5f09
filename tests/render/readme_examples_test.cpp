// SPDX-License-Identifier: GPL-3.0-or-later
// The README's rendering examples, as a new user follows them: every
// command of its section "Rendering without a DAW" (the indented lines that
// start with zembrel-render) runs as written, in a folder that has the
// checkout's docs/examples, with the user's home folder in a scratch place
// and zembrel-render on the PATH. The text lines shown just before a
// command that reads them with --set-file are that file. Every command
// succeeds without a warning, and every sound it writes is heard: it peaks
// above -30 dBFS and is within 6 dB of the loudness of the demo phrase
// with the default sound, as the first example plays it.

#include "loudness.h"
#include "scratchdirectory.h"
#include "tooltesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

const std::string tool = ZEMBREL_RENDER_TOOL;

// The words of a command line as a POSIX shell splits them: blanks
// separate them, single quotes keep everything, double quotes and a
// backslash keep the next character.
std::vector<std::string> shellWords(const std::string& line)
{
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      for (++i; i < line.size() && line[i] != '\''; ++i) word += line[i];
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        word += line[i];
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The value of an option in a command's words; empty when it has none.
std::string optionValue(const std::vector<std::string>& words, const std::vector<std::string>& names)
{
  for (size_t i = 0; i + 1 < words.size(); ++i)
    for (const std::string& name : names)
      if (words[i] == name) return words[i + 1];
  return {};
}

struct Example {
  std::string command;  // one line, continuations joined
  std::string fileName; // the --set-file it reads from the lines shown before it, or empty
  std::string fileText;
};

// The examples of the README's section, in order; a shown line that is no
// command and no file of one is a failure.
std::vector<Example> readmeExamples(const std::string& readme, const std::string& heading)
{
  std::ifstream text(readme);
  std::string line;
  bool inSection = false;
  std::vector<Example> examples;
  std::string shown; // text lines of the block since its last command
  std::string pendingCommand;
  auto endBlock = [&] {
    if (!shown.empty()) ADD_FAILURE() << "README lines that no command reads:\n" << shown;
    shown.clear();
  };
  while (std::getline(text, line)) {
    if (line.rfind("## ", 0) == 0) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (!inSection) continue;
    if (!pendingCommand.empty()) {
      // A continued command: its next line, indented as the block or more.
      const size_t start = line.find_first_not_of(' ');
      pendingCommand += " " + (start == std::string::npos ? std::string() : line.substr(start));
    } else if (line.rfind("    ", 0) == 0) {
      const std::string code = line.substr(4);
      if (code.rfind("zembrel-render", 0) == 0) {
        pendingCommand = code;
      } else {
        shown += code + "\n";
        continue;
      }
    } else {
      if (!line.empty()) endBlock();
      continue;
    }
    if (!pendingCommand.empty() && pendingCommand.back() == '\\') {
      pendingCommand.pop_back();
      continue;
    }
    Example example;
    example.command = pendingCommand;
    pendingCommand.clear();
    if (!shown.empty()) {
      example.fileName = optionValue(shellWords(example.command), {"--set-file"});
      if (example.fileName.empty()) endBlock();
      example.fileText = shown;
      shown.clear();
    }
    examples.push_back(example);
  }
  endBlock();
  return examples;
}

double integratedLoudness(const Sound& sound)
{
  return WeightedSound({&sound.left, &sound.right}, sound.info.samplerate).integratedLoudness();
}

TEST(ReadmeSplitsCommandsAsTheShellDoes, QuotesAndBackslashes)
{
  EXPECT_EQ(shellWords(R"(zembrel-render -o a.wav --set "Osc2Semi=+7 st" --set 'Key to Cutoff=0.5' a\ b)"),
            (std::vector<std::string> {"zembrel-render", "-o", "a.wav", "--set", "Osc2Semi=+7 st", "--set",
                                       "Key to Cutoff=0.5", "a b"}));
  EXPECT_EQ(shellWords(R"(  x  "a \"b\"" "" )"), (std::vector<std::string> {"x", "a \"b\"", ""}));
}

// The user's environment for the examples, put back afterwards.
class ReadmeExamples : public ::testing::Test {
protected:
  ReadmeExamples()
  {
    fs::create_directories(checkout.file("docs"));
    fs::copy(fs::path(ZEMBREL_SOURCE_DOCS) / "examples", checkout.file("docs/examples"), fs::copy_options::recursive);
    fs::create_directories(checkout.file("home"));
    fs::create_directories(checkout.file("bin"));
    fs::create_symlink(tool, checkout.file("bin/zembrel-render"));
    for (const char* name : {"HOME", "PATH"})
      if (const char* value = std::getenv(name)) saved.push_back({name, value});
    ::setenv("HOME", checkout.file("home").c_str(), 1);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (checkout.file("bin") + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    before = fs::current_path();
    fs::current_path(checkout.path());
  }
  ~ReadmeExamples() override
  {
    fs::current_path(before);
    ::unsetenv("HOME");
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  }

  // A path of a command as the shell reads it.
  std::string inCheckout(const std::string& path) const
  {
    if (path.rfind("~/", 0) == 0) return checkout.file("home/" + path.substr(2));
    return path.front() == '/' ? path : checkout.file(path);
  }

  ScratchDirectory checkout;
  ScratchDirectory logs;
  std::vector<std::pair<std::string, std::string>> saved;
  fs::path before;
};

TEST_F(ReadmeExamples, EveryCommandOfTheRenderingSectionRunsAsWrittenAndIsHeard)
{
  const std::vector<Example> examples = readmeExamples(ZEMBREL_README, "## Rendering without a DAW");
  ASSERT_FALSE(examples.empty()) << "no indented zembrel-render lines under the README's heading";

  const ToolRun reference = runTool(tool, {"--quiet", "--format", "float", "-o", logs.file("demo.wav")}, logs.path());
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  const double demoLoudness = integratedLoudness(readSound(logs.file("demo.wav")));

  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    if (!example.fileName.empty()) std::ofstream(inCheckout(example.fileName)) << example.fileText;
    const ToolRun run = runTool("/bin/sh", {"-c", example.command}, logs.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no warnings";

    const std::vector<std::string> words = shellWords(example.command);
    const std::string preset = optionValue(words, {"--save-preset"});
    if (!preset.empty() && preset != "-") {
      EXPECT_TRUE(fileExists(inCheckout(preset))) << preset;
    }
    const std::string output = optionValue(words, {"-o", "--output"});
    if (output.empty() || output == "-") continue;
    const Sound sound = readSound(inCheckout(output));
    if (!sound.read) {
      ADD_FAILURE() << "no sound in " << output;
      continue;
    }
    float peak = 0.0f;
    for (float sample : sound.left) peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(20.0 * std::log10(peak), -30.0) << "peak dBFS";
    EXPECT_NEAR(integratedLoudness(sound), demoLoudness, 6.0) << "LUFS against the demo's";
  }
}

} // namespace
} // namespace Render
} // namespace Zembrel

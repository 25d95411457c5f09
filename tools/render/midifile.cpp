// SPDX-License-Identifier: GPL-3.0-or-later
#include "midifile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace Zembrel {
namespace Render {

namespace {

// MIDI files are small; anything larger is certainly not one and is not
// worth reading into memory.
constexpr size_t maximumFileSize = 64u << 20;

// Needs four readable bytes at p. Widening each byte before its shift keeps the top one from being
// shifted into the sign bit of an int.
uint32_t bigEndian32(const uint8_t* p)
{
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t bigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// The RIFF wrapper stores its chunk lengths low byte first, unlike the MIDI chunks inside it.
uint32_t littleEndian32(const uint8_t* p)
{
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

std::string hexByte(uint8_t value)
{
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value);
  return text;
}

TimeBase parseDivision(uint16_t division)
{
  TimeBase base;
  // A clear top bit means ticks per quarter note, whose duration follows the tempo; a set one
  // means ticks of a fixed duration.
  if ((division & 0x8000) == 0) {
    if (division == 0) throw MidiFileError("bad MIDI header: the time division is 0 ticks per quarter note");
    base.metrical = true;
    base.ticksPerQuarter = division;
    return base;
  }
  // Time code: the high byte is minus the frame rate, the low byte the
  // ticks per frame; -29 stands for 30 drop-frame, that is 29.97 frames/s.
  const int framesPerSecond = -int(int8_t(division >> 8));
  // 0xe728, for example, has the high byte 0xe7, which is -25 as a signed byte, and the low byte
  // 40: 25 frames of 40 ticks, so 1000 ticks per second.
  const int ticksPerFrame = division & 0xff;
  double rate = 0.0;
  switch (framesPerSecond) {
    case 24: rate = 24.0; break;
    case 25: rate = 25.0; break;
    case 29: rate = 30000.0 / 1001.0; break;
    case 30: rate = 30.0; break;
    default:
      throw MidiFileError("bad MIDI header: " + std::to_string(framesPerSecond)
                          + " frames per second is not a time-code rate (24, 25, 29 or 30)");
  }
  if (ticksPerFrame == 0) throw MidiFileError("bad MIDI header: the time division is 0 ticks per frame");
  base.metrical = false;
  base.ticksPerSecond = rate * ticksPerFrame;
  return base;
}

// The length a meta event of a known type must have; -1 for types whose
// length is free (texts, sequencer data, unknown types).
int requiredMetaLength(uint8_t type)
{
  switch (type) {
    case 0x20: return 1; // channel prefix
    case 0x21: return 1; // port
    case 0x2f: return 0; // end of track
    case 0x51: return 3; // tempo
    case 0x54: return 5; // time-code offset
    case 0x58: return 4; // time signature
    case 0x59: return 2; // key signature
    default: return -1;
  }
}

// Names for error messages. A type that gets a fixed length in requiredMetaLength needs its name
// here too, or the message just says "meta".
const char* metaName(uint8_t type)
{
  switch (type) {
    case 0x00: return "sequence number";
    case 0x20: return "channel prefix";
    case 0x21: return "port";
    case 0x2f: return "end of track";
    case 0x51: return "tempo";
    case 0x54: return "time-code offset";
    case 0x58: return "time signature";
    case 0x59: return "key signature";
    default: return "meta";
  }
}

// Counts the data bytes that follow a channel status, 0x80 to 0xef; the low four bits hold the
// channel and do not matter here.
int channelMessageDataLength(uint8_t status)
{
  switch (status & 0xf0) {
    case 0xc0: // program change
    case 0xd0: // channel pressure
      return 1;
    default: return 2;
  }
}

// What a track adds to the score beside its channel messages, which go
// straight into the score's events.
struct TrackContents {
  std::vector<TempoChange> tempos;
  std::vector<TimeSignature> timeSignatures;
  uint64_t endTick = 0;
};

// Reads the events of one track chunk. Offsets in messages are counted from
// the start of the file, so that they can be found in a hex dump.
class TrackReader {
public:
  TrackReader(const uint8_t* file, size_t begin, size_t end, int trackNumber, std::deque<ScoreEvent>& events)
    : file(file)
    , position(begin)
    , end(end)
    , trackNumber(trackNumber)
    , events(events)
  {}

  TrackContents read()
  {
    TrackContents track;
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (position < end) {
      eventStart = position;
      tick += readVariableLength();
      eventStart = position;
      const uint8_t first = readByte();
      if (first == 0xff) {
        if (!readMeta(tick, track)) break;
      } else if (first == 0xf0 || first == 0xf7) {
        skip(readVariableLength());
      } else if (first >= 0xf0) {
        fail("status byte " + hexByte(first) + " is not allowed in a MIDI file");
      } else {
        uint8_t status = first;
        uint8_t data1 = 0;
        if (first < 0x80) {
          if (runningStatus == 0)
            fail("data byte " + hexByte(first) + " without a status byte (no running status to reuse)");
          status = runningStatus;
          data1 = first;
        } else {
          runningStatus = status;
          data1 = readDataByte(status);
        }
        const uint8_t data2 = channelMessageDataLength(status) == 2 ? readDataByte(status) : 0;
        addChannelMessage(tick, status, data1, data2, events);
      }
    }
    track.endTick = tick;
    return track;
  }

private:
  [[noreturn]] void fail(const std::string& what) const
  {
    throw MidiFileError("track " + std::to_string(trackNumber) + " at byte " + std::to_string(eventStart) + ": "
                        + what);
  }

  [[noreturn]] void failTruncated() const
  {
    throw MidiFileError("track " + std::to_string(trackNumber) + " is truncated: the event at byte "
                        + std::to_string(eventStart) + " runs past the end of the track");
  }

  uint8_t readByte()
  {
    if (position >= end) failTruncated();
    return file[position++];
  }

  uint8_t readDataByte(uint8_t status)
  {
    const uint8_t value = readByte();
    if (value >= 0x80)
      fail("status " + hexByte(status) + " is followed by " + hexByte(value) + " where a data byte belongs");
    return value;
  }

  // Compares with what remains instead of adding to position first, so a huge count cannot wrap
  // round; position never exceeds end, which keeps the subtraction valid.
  void skip(uint64_t count)
  {
    if (count > end - position) failTruncated();
    position += size_t(count);
  }

  // At most four bytes of seven bits each; a fourth byte with its
  // continuation bit set makes the number invalid.
  uint32_t readVariableLength()
  {
    const size_t start = position;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = readByte();
      // Each byte appends seven bits, highest first: 83 60 gives 3 * 128 + 96 = 480. Four bytes
      // reach at most 268435455, which fits in 32 bits.
      value = (value << 7) | (byte & 0x7f);
      if ((byte & 0x80) == 0) return value;
    }
    throw MidiFileError("bad variable-length number in track " + std::to_string(trackNumber) + " at byte "
                        + std::to_string(start) + ": it goes on for more than 4 bytes");
  }

  // Returns false at the end of the track.
  bool readMeta(uint64_t tick, TrackContents& track)
  {
    const uint8_t type = readByte();
    const uint32_t length = readVariableLength();
    const int required = requiredMetaLength(type);
    if (type == 0x00 && length != 0 && length != 2)
      fail("meta event 0x00 (sequence number) has length " + std::to_string(length) + "; it must be 0 or 2");
    if (required >= 0 && int64_t(length) != required)
      fail("meta event " + hexByte(type) + " (" + metaName(type) + ") has length " + std::to_string(length)
           + "; it must be " + std::to_string(required));
    const size_t dataStart = position;
    // Once this succeeds, the data lies inside the track, and the length checks above guarantee
    // the bytes that the tempo and time-signature cases index.
    skip(length);
    const uint8_t* data = file + dataStart;
    switch (type) {
      case 0x2f: return false;
      case 0x51: {
        // The bytes 07 a1 20 give 500000 microseconds per quarter note, which is 120 beats per
        // minute.
        const uint32_t microseconds = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
        if (microseconds == 0) fail("tempo of 0 microseconds per quarter note");
        track.tempos.push_back({tick, microseconds});
        break;
      }
      case 0x58:
        // A numerator of 0 or a denominator beyond 2^7 means nothing; such a
        // signature is left out rather than rejecting a playable file.
        if (data[0] != 0 && data[1] <= 7) track.timeSignatures.push_back({tick, data[0], uint8_t(1u << data[1])});
        break;
      default: break;
    }
    return true;
  }

  static void addChannelMessage(uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2,
                                std::deque<ScoreEvent>& events)
  {
    ScoreEvent event;
    event.tick = tick;
    event.channel = status & 0x0f;
    event.data1 = data1;
    event.data2 = data2;
    switch (status & 0xf0) {
      case 0x80: event.kind = ScoreEvent::Kind::noteOff; break;
      case 0x90: event.kind = data2 == 0 ? ScoreEvent::Kind::noteOff : ScoreEvent::Kind::noteOn; break;
      case 0xb0: event.kind = ScoreEvent::Kind::controlChange; break;
      case 0xd0: event.kind = ScoreEvent::Kind::channelPressure; break;
      case 0xe0:
        event.kind = ScoreEvent::Kind::pitchBend;
        event.bend = uint16_t(data1 | (data2 << 7));
        event.data1 = event.data2 = 0;
        break;
      default: return; // polyphonic pressure and program change: nothing to host
    }
    events.push_back(event);
  }

  const uint8_t* file;
  size_t position;
  size_t end;
  int trackNumber;
  std::deque<ScoreEvent>& events;
  size_t eventStart = 0;
};

template <typename T> void appendAll(std::vector<T>& to, const std::vector<T>& from)
{
  to.insert(to.end(), from.begin(), from.end());
}

// Stable sorting leaves entries of equal tick in the order they were appended, so the later one
// replaces its predecessor: ticks 0, 480, 480 become 0 and the second 480.
template <typename T> void sortByTickKeepingLastAtEachTick(std::vector<T>& items)
{
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.tick < b.tick; });
  std::vector<T> kept;
  for (const T& item : items) {
    if (!kept.empty() && kept.back().tick == item.tick)
      kept.back() = item;
    else
      kept.push_back(item);
  }
  items.swap(kept);
}

Score parseStandardMidiFile(const uint8_t* file, size_t size, std::vector<std::string>& warnings)
{
  if (size < 8 || std::memcmp(file, "MThd", 4) != 0)
    throw MidiFileError("not a MIDI file: it does not start with an 'MThd' header");
  const uint32_t headerLength = bigEndian32(file + 4);
  if (headerLength < 6)
    throw MidiFileError("bad MIDI header: it is " + std::to_string(headerLength) + " bytes long, 6 are needed");
  if (headerLength > size - 8) throw MidiFileError("bad MIDI header: the file ends inside it");

  const uint16_t format = bigEndian16(file + 8);
  const uint16_t trackCount = bigEndian16(file + 10);
  if (format == 2) throw MidiFileError("MIDI format 2 (independent patterns) is not supported; formats 0 and 1 are");
  if (format > 2) throw MidiFileError("bad MIDI header: format " + std::to_string(format) + " does not exist");
  if (trackCount == 0) throw MidiFileError("bad MIDI header: it declares no tracks");
  // Players merge such tracks as in format 1, and so does this reader.
  if (format == 0 && trackCount > 1)
    warnings.push_back("format 0 has a single track, but this file declares " + std::to_string(trackCount)
                       + "; playing them all together");

  Score score;
  score.timeBase = parseDivision(bigEndian16(file + 12));

  size_t position = 8 + size_t(headerLength);
  int tracksRead = 0;
  while (tracksRead < trackCount) {
    if (position >= size)
      throw MidiFileError("truncated MIDI file: the header declares " + std::to_string(trackCount)
                          + " tracks but the file ends after " + std::to_string(tracksRead));
    if (size - position < 8)
      throw MidiFileError("track " + std::to_string(tracksRead + 1)
                          + " is truncated: the file ends inside its chunk header");
    size_t length = bigEndian32(file + position + 4);
    const size_t dataStart = position + 8;
    // Writers that fill in the length wrongly are common enough that
    // players read such a chunk to the end of the file; an event cut off
    // there is still an error.
    const bool isTrack = std::memcmp(file + position, "MTrk", 4) == 0;
    if (length > size - dataStart) {
      const std::string chunkName = isTrack
                                        ? "track " + std::to_string(tracksRead + 1) + "'s chunk"
                                        : "a chunk of type '" + std::string(file + position, file + position + 4) + "'";
      warnings.push_back(chunkName + " claims " + std::to_string(length) + " bytes but only "
                         + std::to_string(size - dataStart) + " remain in the file; reading it to the end of the file");
      length = size - dataStart;
    }
    // Chunks of other types may appear between tracks and are to be skipped.
    if (isTrack) {
      ++tracksRead;
      TrackContents track = TrackReader(file, dataStart, dataStart + length, tracksRead, score.events).read();
      appendAll(score.tempoMap, track.tempos);
      appendAll(score.timeSignatures, track.timeSignatures);
      score.endTick = std::max(score.endTick, track.endTick);
    }
    position = dataStart + length;
  }

  // Each track is in time order; a file of one track, or of tracks that
  // follow each other, needs no merge.
  const auto earlier = [](const ScoreEvent& a, const ScoreEvent& b) { return a.tick < b.tick; };
  if (!std::is_sorted(score.events.begin(), score.events.end(), earlier))
    std::stable_sort(score.events.begin(), score.events.end(), earlier);
  sortByTickKeepingLastAtEachTick(score.tempoMap);
  sortByTickKeepingLastAtEachTick(score.timeSignatures);
  return score;
}

// An RMID file wraps a Standard MIDI File in a RIFF "data" chunk.
bool isRiffMidi(const uint8_t* file, size_t size)
{
  return size >= 12 && std::memcmp(file, "RIFF", 4) == 0 && std::memcmp(file + 8, "RMID", 4) == 0;
}

// Call only after isRiffMidi has accepted the buffer: the walk starts behind the 12-byte RIFF
// header without checking that it is there.
Score parseRiffMidi(const uint8_t* file, size_t size, std::vector<std::string>& warnings)
{
  size_t position = 12;
  while (size - position >= 8) {
    const size_t length = littleEndian32(file + position + 4);
    const size_t dataStart = position + 8;
    const size_t available = std::min(length, size - dataStart);
    if (std::memcmp(file + position, "data", 4) == 0) {
      warnings.push_back("an RMID file: playing the Standard MIDI File in its RIFF wrapper");
      return parseStandardMidiFile(file + dataStart, available, warnings);
    }
    // RIFF chunks start at even offsets.
    position = dataStart + available + (available & 1);
    // The padding byte of an odd last chunk can put position one past size, and size - position
    // would then wrap round to a huge number.
    if (position > size) break;
  }
  throw MidiFileError("an RMID file without the 'data' chunk that holds its MIDI data");
}

} // namespace

// An empty vector ends in the "not a MIDI file" error, because the size is tested before the data
// is touched.
Score parseMidiFile(const std::vector<uint8_t>& bytes, std::vector<std::string>& warnings)
{
  if (isRiffMidi(bytes.data(), bytes.size())) return parseRiffMidi(bytes.data(), bytes.size(), warnings);
  return parseStandardMidiFile(bytes.data(), bytes.size(), warnings);
}

Score readMidiFile(const std::string& path, std::vector<std::string>& warnings)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw MidiFileError("cannot read MIDI file " + path + ": " + std::strerror(errno));
  // Directories, pipes and devices are refused, because the code below takes st_size as the number
  // of bytes to read.
  if (!S_ISREG(info.st_mode)) throw MidiFileError("cannot read MIDI file " + path + ": not a regular file");
  if (size_t(info.st_size) > maximumFileSize)
    throw MidiFileError("not a MIDI file: " + path + " is larger than 64 MiB");

  std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!stream) throw MidiFileError("cannot read MIDI file " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes(size_t(info.st_size));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size())
    throw MidiFileError("cannot read MIDI file " + path + ": " + std::strerror(errno));
  // Warnings gather in a list of their own so that each can be prefixed with the path; when
  // parsing throws, the caller gets none of them.
  std::vector<std::string> found;
  try {
    Score score = parseMidiFile(bytes, found);
    for (const std::string& warning : found) warnings.push_back(path + ": " + warning);
    return score;
  } catch (const MidiFileError& error) {
    throw MidiFileError(path + ": " + error.what());
  }
}

} // namespace Render
} // namespace Zembrel

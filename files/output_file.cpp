#include "files/output_file.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

using file_system::kNoFile;
using file_system::Place;

// How many names a run tries for a named temporary file before it gives up.
constexpr int kTemporaryNameAttempts = 100;

// Named after the process, so that two runs never try the same names.
std::string TemporaryName(const OutputFileCalls& calls, int attempt) {
  return ".tmp-" + std::to_string(calls.process_id()) + "-" +
         std::to_string(attempt);
}

enum class Saved { kYes, kNo, kNoUnnamedFile };

// Everything a temporary file needs before it may take the output's name:
// the bytes, the replaced file's identity, and both on the disk.
bool Complete(const OutputFileCalls& calls, const Place& place, int file,
              const OutputContents& contents) {
  OutputSink sink(calls, file);
  return contents(sink) && !sink.failed() &&
         calls.take_identity(place, file) && calls.sync(file);
}

// The unnamed file cannot replace the output by itself (a link never
// replaces), so it is given a name of its own and that name is renamed over
// the output. The ending signals wait meanwhile: only a SIGKILL between the
// two steps can leave the named file behind.
bool NameAndReplace(const OutputFileCalls& calls, const Place& place,
                    int file) {
  bool replaced = false;
  file_system::HoldEndingSignals();
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryName(calls, attempt);
    bool taken = false;
    if (calls.name_unnamed(file, place, name, &taken)) {
      replaced = calls.replace_with(place, name);
      if (!replaced) calls.remove_named(place, name);
      break;
    }
    if (!taken) break;
  }
  file_system::ReleaseEndingSignals();
  return replaced;
}

// The temporary file has no name until it is complete; then it takes the
// output's name directly when nothing is there, or replaces what is.
Saved SaveThroughUnnamedFile(const OutputFileCalls& calls, const Place& place,
                             const OutputContents& contents) {
  const int file = calls.open_unnamed(place);
  if (file == kNoFile) return Saved::kNoUnnamedFile;
  if (!Complete(calls, place, file, contents)) {
    calls.close(file);
    return Saved::kNo;
  }
  bool output_exists = false;
  bool named = calls.name_unnamed(file, place, place.name, &output_exists);
  if (!named && output_exists) named = NameAndReplace(calls, place, file);
  if (!named && !output_exists) {
    // The file system made the file but cannot link it: take the named
    // route instead, which gives the whole contents again (for pixdex,
    // reads and indexes the picture a second time).
    calls.close(file);
    return Saved::kNoUnnamedFile;
  }
  const bool closed = calls.close(file);
  return named && closed ? Saved::kYes : Saved::kNo;
}

// A named temporary file, created under the first free name; kNoFile when
// none can be had.
int CreateTemporary(const OutputFileCalls& calls, const Place& place,
                    std::string* name) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    *name = TemporaryName(calls, attempt);
    bool taken = false;
    const int file = calls.create_named(place, *name, &taken);
    if (file != kNoFile || !taken) return file;
  }
  return kNoFile;
}

// The temporary file is named from its creation on; an ending signal
// removes it until it has replaced the output.
bool SaveThroughNamedFile(const OutputFileCalls& calls, const Place& place,
                          const OutputContents& contents) {
  std::string name;
  file_system::HoldEndingSignals();
  const int file = CreateTemporary(calls, place, &name);
  if (file != kNoFile) file_system::RemoveOnEndingSignal(place, name);
  file_system::ReleaseEndingSignals();
  if (file == kNoFile) return false;

  const bool complete = Complete(calls, place, file, contents);
  const bool closed = calls.close(file);
  file_system::HoldEndingSignals();
  const bool replaced = complete && closed && calls.replace_with(place, name);
  if (!replaced) calls.remove_named(place, name);
  file_system::KeepOnEndingSignal();
  file_system::ReleaseEndingSignals();
  return replaced;
}

}  // namespace

bool OutputSink::Write(const std::uint8_t* bytes, std::size_t size) {
  if (!failed_) failed_ = !calls_.write_all(file_, bytes, size);
  return !failed_;
}

bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size, const OutputFileCalls& calls) {
  return WriteFileIntoPlace(
      path, [bytes, size](OutputSink& sink) { return sink.Write(bytes, size); },
      calls);
}

bool WriteFileIntoPlace(const char* path, const OutputContents& contents,
                        const OutputFileCalls& calls) {
  const std::optional<Place> place = calls.find_place(path);
  if (!place) return false;
  bool saved = false;
  // An existing file that may not be written (read-only to this user) is not
  // replaced, just as opening it for writing would fail.
  if (calls.may_write(*place)) {
    file_system::FailWritesBeyondTheFileSizeLimit();
    Saved outcome = SaveThroughUnnamedFile(calls, *place, contents);
    if (outcome == Saved::kNoUnnamedFile) {
      outcome = SaveThroughNamedFile(calls, *place, contents) ? Saved::kYes
                                                                 : Saved::kNo;
    }
    // Only a synced directory keeps the new name through a power loss.
    saved = outcome == Saved::kYes && calls.sync_directory(*place);
  }
  calls.close_place(*place);
  return saved;
}

bool NamesSameFile(const char* a, const char* b) {
  return std::strcmp(a, b) == 0 || file_system::SameFile(a, b);
}

// Writing an output file into place, as one transaction: Create makes the
// output's temporary file in the output's directory, Write appends to it
// piece by piece, and Commit gives it the output's identity (the permission
// bits, owner and group of the file it replaces), syncs it, closes it and
// gives it the output's name (an unnamed file is closed once it has a name,
// which a failed close takes away again), then syncs the directory, so that
// the new name survives a power loss. An output not committed is discarded, by Discard
// or when it goes out of scope, and leaves any earlier file at the output
// path as it was and no temporary file behind.
//
// Where the file system allows, the temporary file has no name until it is
// complete, so that a run ended by any signal, even SIGKILL, leaves nothing
// behind; elsewhere it is named ".tmp-<process>-<n>" from its creation, and
// on POSIX systems every signal that another process sends to end the run
// removes it first (file_system::HoldEndingSignals lists them; Windows has
// no such signals to catch, so a run closed there mid-write may leave it).
// The route is chosen when the output is created, so the bytes are given
// once.
//
// A character device or a named pipe at the output path, or at the end of
// its links, is written into as a plain open would write it, and never
// replaced: a pipe without a reader fails at once, and whatever a failed
// run wrote has been read already. A directory, a block device, a socket
// or anything else that is no regular file there is refused.
#ifndef FILES_OUTPUT_FILE_H_
#define FILES_OUTPUT_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_system.h"

class OutputFile {
 public:
  // The output at `path`, created through `calls`, which must outlive it.
  // Nothing when it cannot be created: an existing output that may not be
  // written, a symbolic link loop, something at the path that is never
  // written, or a temporary file that cannot be had. On POSIX systems a
  // symbolic link at `path`, dangling or not, is written through: the file
  // it leads to is created or replaced and the link kept (on Windows the
  // link itself is replaced). A replaced file's hard links keep the earlier
  // bytes.
  static std::optional<OutputFile> Create(
      const char* path, const file_system::OutputCalls& calls =
                            file_system::PlatformOutputCalls());

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Appends the bytes. False when they could not be written (a full disk,
  // an I/O error); every later write fails too, and so does the commit.
  bool Write(const std::uint8_t* bytes, std::size_t size);

  // Whether WriteAt can be used: for a file, not for a device or a pipe,
  // which take their bytes in order.
  bool TakesWritesAtOffsets() const { return route_ != Route::kInPlace; }

  // Writes the bytes at `offset` from the output's start, as Write does.
  // Several threads may write at once, each at offsets of its own, and
  // every byte up to the output's end must be written before the commit.
  // Not to be mixed with Write.
  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes,
               std::size_t size);

  bool failed() const { return failed_; }

  // Puts the output in place. False when a write failed or the file could
  // not be given its identity, synced, closed or named: every file is then
  // as it was. Also false when the directory could not be synced after the
  // rename: the output then already holds the new bytes, but its new name
  // may not survive a power loss.
  bool Commit();

  // Removes the temporary file, unless the output was committed.
  void Discard();

 private:
  enum class Route { kUnnamed, kNamed, kInPlace };

  OutputFile(const file_system::OutputCalls& calls, file_system::Place place)
      : calls_(&calls), place_(std::move(place)) {}

  bool CommitUnnamed();
  bool CommitNamed();
  bool NameAndReplace();
  // Releases the place; the output is then done with.
  void Finish();

  const file_system::OutputCalls* calls_;
  file_system::Place place_;
  Route route_ = Route::kUnnamed;
  int file_ = file_system::kNoFile;
  std::string temporary_name_;  // the named route's
  std::atomic<bool> failed_{false};
  bool done_ = false;
};

// The whole output at once, from memory: Create, Write and Commit.
bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size,
                        const file_system::OutputCalls& calls =
                            file_system::PlatformOutputCalls());

#endif  // FILES_OUTPUT_FILE_H_

// The few calls on the operating system that the suite makes: opening,
// sizing and reading an input; finding where an output goes, creating,
// writing, syncing and naming its temporary file; the questions asked about
// paths on the way. Each platform implements them in a file of its own
// (file_system_posix.cpp, file_system_win32.cpp), chosen by the build;
// nothing else in the suite talks to the operating system about files.
//
// An open file is the platform's small integer descriptor; kNoFile stands
// for none. Paths are UTF-8 on Windows, bytes elsewhere.
#ifndef PLATFORM_FILE_SYSTEM_H_
#define PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace file_system {

constexpr int kNoFile = -1;

// Opens `path` in binary mode for reading. The open itself never waits (a
// named pipe without a writer would otherwise block it before the caller
// could see that it is no regular file). kNoFile when it cannot be opened.
int OpenForReading(const char* path);

// The size of an open file when it is a regular file; nothing for anything
// else (a directory, a device, a pipe) and when it cannot be told.
std::optional<std::uint64_t> RegularFileSize(int file);

// Reads exactly `count` bytes at `offset`. False when fewer can be read.
// Several threads may read one file at once.
bool ReadAt(int file, std::uint64_t offset, void* destination,
            std::size_t count);

// Closes the file; false when the close reports an error.
bool Close(int file);

// True when `a` and `b` both exist and lead to one file on disk.
bool SameFile(const char* a, const char* b);

// What a place's name holds: nothing yet, a regular file, a character
// device or a named pipe, which an output is written into as a plain open
// would, or anything else (a directory, a block device, a socket), which an
// output never replaces.
enum class Found { kNothing, kRegularFile, kStream, kOther };

// Where an output file goes: its directory and its name in it. Every call
// below that takes a Place works relative to the directory, so a name
// beside the output never makes a path longer than the output's own.
struct Place {
  int directory = kNoFile;     // the open directory, where the platform has one
  std::string directory_path;  // the directory's path, where it has none
  std::string name;            // one path component
  Found found = Found::kNothing;
};

// The calls that writing an output into place makes. The class itself is
// the platform's; a test derives from it to record the calls or fail one.
class OutputCalls {
 public:
  virtual ~OutputCalls() = default;

  // The place of `path`. A symbolic link there (or a chain of them) is
  // followed to the file it leads to, whether or not that file exists, so
  // that the output is written through the link. Nothing when the directory
  // cannot be opened, the path ends in a separator, or the links loop.
  virtual std::optional<Place> FindPlace(const std::string& path) const;

  // Releases what FindPlace holds.
  virtual void ClosePlace(const Place& place) const;

  // False only when the place holds an existing file that this process may
  // not write (read-only to this user).
  virtual bool MayWrite(const Place& place) const;

  // The character device or named pipe at the place, opened for writing
  // without waiting: kNoFile when it cannot be opened (a pipe without a
  // reader) or is no longer such a file.
  virtual int OpenInPlace(const Place& place) const;

  // A new file in the place's directory that has no name yet, so that
  // nothing of it remains if the process ends before it is named; open for
  // writing, with the permissions of a plain create (0666 less the umask).
  // kNoFile where the file system or the platform has no such files, or
  // this process could not give it a name.
  virtual int OpenUnnamed(const Place& place) const;

  // Gives the unnamed file `file` the name `name` in the place's directory,
  // which must not exist; `already_exists` says whether that was the
  // failure.
  virtual bool NameUnnamed(int file, const Place& place,
                           const std::string& name,
                           bool* already_exists) const;

  // Creates the file `name` in the place's directory, which must not exist
  // yet, for writing, with the permissions of a plain create. kNoFile when
  // it cannot be created; `already_exists` then says whether that was
  // because a file of that name is there.
  virtual int CreateNamed(const Place& place, const std::string& name,
                          bool* already_exists) const;

  // Writes all `size` bytes; false on any failure, a full disk included.
  virtual bool WriteAll(int file, const std::uint8_t* bytes,
                        std::size_t size) const;

  // Writes all `size` bytes at `offset`, as WriteAll does, into a regular
  // file. Several threads may write one file at once, at offsets of their
  // own.
  virtual bool WriteAllAt(int file, std::uint64_t offset,
                          const std::uint8_t* bytes, std::size_t size) const;

  // Gives `file` the permission bits of the regular file at the place, and
  // its owner and group as far as this process may set them. True, with
  // nothing changed, when nothing is there; false when something other
  // than a regular file is.
  virtual bool TakeIdentityOfReplaced(const Place& place, int file) const;

  // Makes sure that what was written, and the file's own metadata, have
  // reached the disk.
  virtual bool Sync(int file) const;

  virtual bool Close(int file) const { return file_system::Close(file); }

  // Renames `name` in the place's directory to the place's own name,
  // replacing any file there, in one step; on Windows the rename has
  // reached the disk when it returns.
  virtual bool ReplaceWith(const Place& place, const std::string& name) const;

  // Removes the file `name` from the place's directory; false when it could
  // not.
  virtual bool RemoveNamed(const Place& place, const std::string& name) const;

  // Makes sure the names in the place's directory have reached the disk.
  // True also where the file system offers no way to sync a directory (and
  // on Windows, where ReplaceWith already writes through).
  virtual bool SyncDirectory(const Place& place) const;

  // This process's identifier.
  virtual int ProcessId() const;
};

// The platform's own calls.
inline const OutputCalls& PlatformOutputCalls() {
  static const OutputCalls calls;
  return calls;
}

// The ending signals, those whose default action ends the process and that
// another process sends (hang-up, interrupt, quit, terminate, the user
// signals, the timers, the processor-time limit, input ready, power
// failure, the real-time signals; not the ones that a fault of the process
// itself raises), wait from HoldEndingSignals until ReleaseEndingSignals,
// and then take effect; the steps between them happen together or not at
// all.
void HoldEndingSignals();
void ReleaseEndingSignals();

// From RemoveOnEndingSignal until KeepOnEndingSignal, an ending signal first
// removes the file `name` in the place's directory, and the run then ends by
// that same signal; one that the process was started to ignore stays
// ignored. One such file at a time.
void RemoveOnEndingSignal(const Place& place, const std::string& name);
void KeepOnEndingSignal();

}  // namespace file_system

#endif  // PLATFORM_FILE_SYSTEM_H_

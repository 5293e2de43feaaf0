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
bool ReadAt(int file, std::uint64_t offset, void* destination,
            std::size_t count);

// Writes all `size` bytes; false on any failure, a full disk included.
bool WriteAll(int file, const std::uint8_t* bytes, std::size_t size);

// Makes sure that what was written, and the file's own metadata, have
// reached the disk.
bool Sync(int file);

// Closes the file; false when the close reports an error.
bool Close(int file);

// True when `a` and `b` both exist and lead to one file on disk.
bool SameFile(const char* a, const char* b);

// This process's identifier.
int ProcessId();

// A write beyond the process's file-size limit fails with an error, like a
// write to a full disk, instead of ending the process by a signal.
void FailWritesBeyondTheFileSizeLimit();

// Where an output file goes: its directory and its name in it. Every call
// below that takes a Place works relative to the directory, so a name
// beside the output never makes a path longer than the output's own.
struct Place {
  int directory = kNoFile;     // the open directory, where the platform has one
  std::string directory_path;  // the directory's path, where it has none
  std::string name;            // one path component
};

// The place of `path`. A symbolic link there (or a chain of them) is
// followed to the file it leads to, whether or not that file exists, so that
// the output is written through the link. Nothing when the directory cannot
// be opened, the path ends in a separator, or the links loop.
std::optional<Place> FindPlace(const std::string& path);

// Releases what FindPlace holds.
void ClosePlace(const Place& place);

// False only when the place holds an existing file that this process may
// not write (read-only to this user).
bool MayWrite(const Place& place);

// A new file in the place's directory that has no name yet, so that nothing
// of it remains if the process ends before it is named; open for writing,
// with the permissions of a plain create (0666 less the umask). kNoFile
// where the file system or the platform has no such files.
int OpenUnnamed(const Place& place);

// Gives the unnamed file `file` the name `name` in the place's directory,
// which must not exist; `already_exists` says whether that was the failure.
bool NameUnnamed(int file, const Place& place, const std::string& name,
                 bool* already_exists);

// Creates the file `name` in the place's directory, which must not exist
// yet, for writing, with the permissions of a plain create. kNoFile when it
// cannot be created; `already_exists` then says whether that was because a
// file of that name is there.
int CreateNamed(const Place& place, const std::string& name,
                bool* already_exists);

// Gives `file` the permission bits of the regular file at the place, and
// its owner and group as far as this process may set them. True, with
// nothing changed, when no regular file is there.
bool TakeIdentityOfReplaced(const Place& place, int file);

// Renames `name` in the place's directory to the place's own name,
// replacing any file there, in one step; on Windows the rename has reached
// the disk when it returns.
bool ReplaceWith(const Place& place, const std::string& name);

// Removes the file `name` from the place's directory; false when it could
// not.
bool RemoveNamed(const Place& place, const std::string& name);

// Makes sure the names in the place's directory have reached the disk.
// True also where the file system offers no way to sync a directory (and on
// Windows, where ReplaceWith already writes through).
bool SyncDirectory(const Place& place);

// The signals that end a run at once (hang-up, interrupt, quit, terminate)
// wait from HoldEndingSignals until ReleaseEndingSignals, and then take
// effect; the two steps between them happen together or not at all.
void HoldEndingSignals();
void ReleaseEndingSignals();

// From RemoveOnEndingSignal until KeepOnEndingSignal, an ending signal first
// removes the file `name` in the place's directory, and the run then ends by
// that same signal. One such file at a time.
void RemoveOnEndingSignal(const Place& place, const std::string& name);
void KeepOnEndingSignal();

}  // namespace file_system

#endif  // PLATFORM_FILE_SYSTEM_H_

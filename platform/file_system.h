// The few calls on the operating system that the suite makes: opening,
// sizing and reading an input, creating, writing, syncing and renaming an
// output, and the questions asked about paths on the way. Each platform
// implements them in a file of its own (file_system_posix.cpp,
// file_system_win32.cpp), chosen by the build; nothing else in the suite
// talks to the operating system about files.
//
// An open file is the platform's small integer descriptor; kNoFile stands
// for none.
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

// Creates `path`, which must not exist yet, for writing, with the
// permissions of a plain create (0666 less the umask). kNoFile when it
// cannot be created; `already_exists` then says whether that was because a
// file of that name is there.
int CreateNew(const std::string& path, bool* already_exists);

// Writes all `size` bytes; false on any failure, a full disk included.
bool WriteAll(int file, const std::uint8_t* bytes, std::size_t size);

// Makes sure that what was written has reached the disk.
bool Sync(int file);

// Closes the file; false when the close reports an error.
bool Close(int file);

// Removes the file `path`; false when it could not.
bool Remove(const std::string& path);

// Renames `from` to `to`, replacing any file there, in one step.
bool Replace(const std::string& from, const std::string& to);

// The file that `path` leads to when it is a symbolic link; else `path`.
std::string ResolveLink(const char* path);

// False only when `path` names an existing file that this process may not
// write (read-only to this user).
bool MayWrite(const std::string& path);

// True when `a` and `b` both exist and lead to one file on disk.
bool SameFile(const char* a, const char* b);

// The directory part of `path`, with its final separator ("sub/" for
// "sub/a.tga"); empty when `path` has none.
std::string DirectoryPart(const std::string& path);

// This process's identifier.
int ProcessId();

// A write beyond the process's file-size limit fails with an error, like a
// write to a full disk, instead of ending the process by a signal.
void FailWritesBeyondTheFileSizeLimit();

}  // namespace file_system

#endif  // PLATFORM_FILE_SYSTEM_H_

// Writing an output file into place. The bytes go to a new temporary file in
// the output's directory, which takes the output's name only once it has
// been written whole, given the identity of the file it replaces, synced and
// closed; the directory is then synced, so that the new name survives a
// power loss. Where the file system allows, the temporary file has no name
// until it is complete, so that a run ended by any signal, even SIGKILL,
// leaves nothing behind; elsewhere it is named ".tmp-<process>-<n>", and on
// POSIX systems the signals that end a run remove it first (Windows has no
// such signals to catch, so a run closed there mid-write may leave it). A
// failed write leaves any earlier file at the output path as it was and no
// temporary file behind.
#ifndef FILES_OUTPUT_FILE_H_
#define FILES_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/file_system.h"

// The file-system calls that writing into place makes, the platform's own
// unless a test puts others in to record their order or make one fail.
struct OutputFileCalls {
  decltype(&file_system::FindPlace) find_place = file_system::FindPlace;
  decltype(&file_system::ClosePlace) close_place = file_system::ClosePlace;
  decltype(&file_system::MayWrite) may_write = file_system::MayWrite;
  decltype(&file_system::OpenUnnamed) open_unnamed = file_system::OpenUnnamed;
  decltype(&file_system::NameUnnamed) name_unnamed = file_system::NameUnnamed;
  decltype(&file_system::CreateNamed) create_named = file_system::CreateNamed;
  decltype(&file_system::WriteAll) write_all = file_system::WriteAll;
  decltype(&file_system::TakeIdentityOfReplaced) take_identity =
      file_system::TakeIdentityOfReplaced;
  decltype(&file_system::Sync) sync = file_system::Sync;
  decltype(&file_system::Close) close = file_system::Close;
  decltype(&file_system::ReplaceWith) replace_with = file_system::ReplaceWith;
  decltype(&file_system::RemoveNamed) remove_named = file_system::RemoveNamed;
  decltype(&file_system::SyncDirectory) sync_directory =
      file_system::SyncDirectory;
  decltype(&file_system::ProcessId) process_id = file_system::ProcessId;
};

// Where the bytes of an output go while it is written, piece after piece.
class OutputSink {
 public:
  OutputSink(const OutputFileCalls& calls, int file)
      : calls_(calls), file_(file) {}

  // Appends the bytes to the output. False when they could not be written
  // (a full disk, an I/O error); the output is then not saved, and every
  // later write fails too.
  bool Write(const std::uint8_t* bytes, std::size_t size);

  bool failed() const { return failed_; }

 private:
  const OutputFileCalls& calls_;
  int file_;
  bool failed_ = false;
};

// Writes the whole output into the sink, in order, from its first byte. It
// may be called a second time, with a new sink, when the first temporary
// file could not be named and another is tried. False when it cannot give
// the bytes, because a write failed or for a reason of its own; the output
// is then not saved.
using OutputContents = std::function<bool(OutputSink& sink)>;

// False on any failure: an existing output that may not be written, a
// symbolic link loop, or a temporary file that could not be created,
// written, synced, closed or named; and a directory that could not be
// synced after the rename, when the output already holds the new bytes but
// the new name may not survive a power loss. On POSIX systems a symbolic
// link at `path`, dangling or not, is written through: the file it leads to
// is created or replaced and the link kept (on Windows the link itself is
// replaced). A replaced file's hard links keep the earlier bytes.
bool WriteFileIntoPlace(const char* path, const OutputContents& contents,
                        const OutputFileCalls& calls = {});

// The same for an output held whole in memory.
bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size, const OutputFileCalls& calls = {});

// True when `a` and `b` name the same file: the same path, or two paths
// that lead to one file on disk.
bool NamesSameFile(const char* a, const char* b);

#endif  // FILES_OUTPUT_FILE_H_

// Writing an output file into place. The bytes go to a new temporary file in
// the output's directory, which takes the output's name only once it has
// been written whole, given the identity of the file it replaces, synced and
// closed; the directory is then synced, so that the new name survives a
// power loss. Where the file system allows, the temporary file has no name
// until it is complete, so that a run ended by any signal, even SIGKILL,
// leaves nothing behind; elsewhere it is named ".tmp-<process>-<n>", and the
// signals that end a run remove it first. A failed write leaves any earlier
// file at the output path as it was and no temporary file behind.
#ifndef FILES_OUTPUT_FILE_H_
#define FILES_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>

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

// False on any failure: an existing output that may not be written, a
// symbolic link loop, or a temporary file that could not be created,
// written, synced, closed or named; and a directory that could not be
// synced after the rename, when the output already holds the new bytes but
// the new name may not survive a power loss. A symbolic link at `path`,
// dangling or not, is written through: the file it leads to is created or
// replaced and the link kept. A replaced file's hard links keep the earlier
// bytes.
bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size, const OutputFileCalls& calls = {});

// True when `a` and `b` name the same file: the same path, or two paths
// that lead to one file on disk.
bool NamesSameFile(const char* a, const char* b);

#endif  // FILES_OUTPUT_FILE_H_

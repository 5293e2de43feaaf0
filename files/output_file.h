// Writing an output file into place: the bytes go to a new temporary file in
// the output's directory, which replaces the output path only once it has
// been written whole, synced and closed. A failed write leaves any earlier
// file at the output path as it was and no temporary file behind.
#ifndef FILES_OUTPUT_FILE_H_
#define FILES_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>

// False on any failure: an existing output that may not be written, or a
// temporary file that could not be created, written, synced, closed or
// renamed. A symbolic link at `path` is written through: its target is
// replaced and the link kept.
bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size);

// True when `a` and `b` name the same file: the same path, or two paths
// that lead to one file on disk.
bool NamesSameFile(const char* a, const char* b);

#endif  // FILES_OUTPUT_FILE_H_

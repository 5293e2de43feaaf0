/*
 * Equal strings settle it at once; otherwise file_system::SameFile decides.
 */
#include "files/same_file.h"

#include <cstring>

#include "platform/file_system.h"

bool NamesSameFile(const char* a, const char* b) {
  return std::strcmp(a, b) == 0 || file_system::SameFile(a, b);
}

// Whether two paths name one file, as a program asks before it writes an
// output that might be one of its inputs.
#ifndef FILES_SAME_FILE_H_
#define FILES_SAME_FILE_H_

// True when `a` and `b` name the same file: the same path, or two paths
// that lead to one file on disk.
bool NamesSameFile(const char* a, const char* b);

#endif  // FILES_SAME_FILE_H_

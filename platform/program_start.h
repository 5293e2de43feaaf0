// How each program starts: its standard streams made safe to use and its
// command line taken in the form that the file calls expect, before the run
// itself begins.
#ifndef PLATFORM_PROGRAM_START_H_
#define PLATFORM_PROGRAM_START_H_

// Calls `run` with the program's arguments and returns its exit status.
//
// First, each of the descriptors 0, 1 and 2 that is closed is opened on the
// null device, so that no file the run opens can take the place of standard
// output; and a reader of a pipe that has gone, or a file grown to the
// process's file-size limit, makes writes fail instead of ending the
// process. What the transcript cannot write is lost;
// the run and its exit status do not depend on it.
//
// On POSIX systems the transcript is buffered whole and written when the run
// ends. On Windows it is written as it is printed, while the console shows
// UTF-8 (the console's code page is put back when the run ends).
//
// On POSIX systems the arguments are passed on as received. On Windows they
// are taken from the wide-character command line and passed on in UTF-8, so
// that every name reaches the file system exactly as typed, whatever the
// ANSI code page; the console shows the transcript as UTF-8 too.
int RunWithCommandLine(int argc, char** argv, int (*run)(int, char**));

#endif  // PLATFORM_PROGRAM_START_H_

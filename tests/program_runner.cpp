#include "tests/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

#ifndef SUITE_BUILD_DIR
#error "SUITE_BUILD_DIR must name the build tree"
#endif
#ifndef SUITE_FAILING_CALLS_LIBRARY
#error "SUITE_FAILING_CALLS_LIBRARY must name the library of failing calls"
#endif

namespace {

// The tests and the programs of one build tree are built alike.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kProgramsUseAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kProgramsUseAddressSanitizer = true;
#else
constexpr bool kProgramsUseAddressSanitizer = false;
#endif
#else
constexpr bool kProgramsUseAddressSanitizer = false;
#endif

constexpr int kTimeoutSeconds = 120;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Copies of the programs that the unprivileged user can start wherever the
// build tree lies, in a directory open to all that is removed when the test
// process ends.
class ReachableCopies {
 public:
  ~ReachableCopies() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }

  std::string Of(const std::string& program_path) {
    auto found = copies_.find(program_path);
    if (found != copies_.end()) return found->second;
    if (directory_.empty()) {
      std::error_code error;
      std::string pattern = (std::filesystem::temp_directory_path(error) /
                             "suite-programs-XXXXXX")
                                .string();
      if (error || mkdtemp(pattern.data()) == nullptr ||
          chmod(pattern.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make a directory for the programs");
      }
      directory_ = pattern;
    }
    // Numbered, as programs of one name may come from two directories.
    const std::string copy =
        directory_ + "/" + std::to_string(copies_.size()) + "-" +
        std::filesystem::path(program_path).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program_path, copy, error);
    if (error || chmod(copy.c_str(), 0755) != 0) {
      throw std::runtime_error("cannot copy " + program_path);
    }
    copies_[program_path] = copy;
    return copy;
  }

 private:
  std::string directory_;
  std::map<std::string, std::string> copies_;
};

std::string ReachableCopyOf(const std::string& program_path) {
  static ReachableCopies copies;
  return copies.Of(program_path);
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

// The address sanitizer's allocator, which stands in for the memory limit
// in its builds, reports each allocation it refuses on standard error
// ("==<pid>==WARNING: AddressSanitizer failed to allocate 0x... bytes"); a
// program without it refuses silently.
std::string WithoutRefusedAllocationReports(const std::string& text) {
  const std::string report = "WARNING: AddressSanitizer failed to allocate ";
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (!(line.rfind("==", 0) == 0 && line.find(report) != std::string::npos)) {
      result += line;
    }
    start = end;
  }
  return result;
}

bool LimitMemory(unsigned long long bytes) {
  if (kProgramsUseAddressSanitizer) {
    std::string options = Environment("ASAN_OPTIONS");
    if (!options.empty()) options += ":";
    options += "allocator_may_return_null=1:max_allocation_size_mb=" +
               std::to_string(bytes >> 20);
    return setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
  }
  struct rlimit limit = {bytes, bytes};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

[[noreturn]] void ExecChild(const std::vector<std::string>& command,
                            const std::string& directory, RunOptions options,
                            int out_fd, int err_fd) {
  switch (options.standard_output) {
    case RunOptions::Output::kCaptured:
    case RunOptions::Output::kBrokenPipe:
      dup2(out_fd, STDOUT_FILENO);
      break;
    case RunOptions::Output::kClosed:
      close(STDOUT_FILENO);
      break;
    case RunOptions::Output::kFullDevice: {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(126);
      break;
    }
  }
  dup2(err_fd, STDERR_FILENO);
  const int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  if (chdir(directory.c_str()) != 0) _exit(126);
  // Ignored signals and the blocked mask are inherited across execv. A test
  // run started with these ignored or blocked (a background job, nohup, a
  // shell's trap '') must still see each program set up its own handling
  // from the defaults, as it does when started from a terminal. signal,
  // sigemptyset and sigprocmask are safe to call between fork and exec.
  for (const int reset : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
    signal(reset, SIG_DFL);
  }
  sigset_t nothing_blocked;
  sigemptyset(&nothing_blocked);
  if (sigprocmask(SIG_SETMASK, &nothing_blocked, nullptr) != 0) _exit(126);
  if (options.file_creation_mask != -1) {
    umask(static_cast<mode_t>(options.file_creation_mask));
  }
  if (options.zero_file_size_limit) {
    signal(SIGXFSZ, options.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
    struct rlimit limit = {0, 0};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.file_size_limit_bytes != 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {options.file_size_limit_bytes,
                           options.file_size_limit_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.memory_limit_bytes != 0 &&
      !LimitMemory(options.memory_limit_bytes)) {
    _exit(126);
  }
  if (options.processors != 0) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
    unsigned kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      if (kept == options.processors) CPU_CLR(cpu, &allowed);
      if (kept < options.processors) ++kept;
    }
    if (sched_setaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
  }
  if (!options.failing_calls.empty()) {
    if (setenv("LD_PRELOAD", SUITE_FAILING_CALLS_LIBRARY, 1) != 0) _exit(126);
    for (const std::string& setting : options.failing_calls) {
      const std::size_t equals = setting.find('=');
      if (setenv(setting.substr(0, equals).c_str(),
                 setting.substr(equals + 1).c_str(), 1) != 0) {
        _exit(126);
      }
    }
  }
  if (options.as_unprivileged_user) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
        setuid(kNobody) != 0) {
      _exit(126);
    }
  }
  std::vector<char*> argv;
  for (const std::string& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads both pipes to their ends, so that neither can fill up and stall
// the child.
// An `out_fd` of -1 stands for no pipe. The signal of `options`, if any, is
// sent meanwhile, when it is due.
void Drain(int out_fd, int err_fd, RunResult* result, pid_t child,
           const RunOptions& options) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  bool signal_due = options.signal_to_send != 0;
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result->out, &result->err};
  int open_pipes = out_fd < 0 ? 1 : 2;
  char chunk[65536];
  while (open_pipes > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) {
      kill(child, SIGKILL);
      break;
    }
    if (signal_due && (!options.signal_when ||
                       options.signal_when(static_cast<int>(child)))) {
      kill(child, options.signal_to_send);
      signal_due = false;
    }
    const struct timespec timeout = {signal_due ? 0 : 1,
                                     signal_due ? 1000000 : 0};
    if (ppoll(fds, 2, &timeout, nullptr) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const struct pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
}

}  // namespace

// A program named by an absolute path is that file; any other is the one in
// a build tree (<dir>/pixdex/pixdex) or, failing that, in a
// flat directory of programs such as an installed bin (<dir>/pixdex).
std::string ProgramFile(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  std::string directory = Environment("SUITE_PROGRAM_DIR");
  if (directory.empty()) directory = SUITE_BUILD_DIR;
  const std::string file = program + Environment("SUITE_PROGRAM_SUFFIX");
  std::filesystem::path path =
      std::filesystem::path(directory) / program / file;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    path = std::filesystem::path(directory) / file;
  }
  return std::filesystem::absolute(path).string();
}

std::string BuiltinPaletteFileBytes() {
  std::ifstream stream(SUITE_BUILD_DIR "/builtin-palette.lmp",
                       std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(stream)),
                     std::istreambuf_iterator<char>());
}

unsigned UsableProcessors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return static_cast<unsigned>(CPU_COUNT(&allowed));
}

bool ProgramsRunNatively() {
  return Environment("SUITE_PROGRAM_RUNNER").empty();
}

bool ProgramsUseAddressSanitizer() { return kProgramsUseAddressSanitizer; }

RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& directory, RunOptions options) {
  std::vector<std::string> command;
  const std::string runner = Environment("SUITE_PROGRAM_RUNNER");
  if (!runner.empty()) {
    command.push_back(runner);
    // Wine's own diagnostics go to standard error, where the tests expect
    // only the program's; keep them quiet unless the caller chose otherwise.
    setenv("WINEDEBUG", "-all", 0);
  }
  command.push_back(options.as_unprivileged_user
                        ? ReachableCopyOf(ProgramFile(program))
                        : ProgramFile(program));
  command.insert(command.end(), args.begin(), args.end());

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // A pipe with no reader from the start: nobody holds its reading end.
  const bool captured =
      options.standard_output == RunOptions::Output::kCaptured;
  if (!captured) close(out_pipe[0]);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (captured) close(out_pipe[0]);
    close(err_pipe[0]);
    ExecChild(command, directory, options, out_pipe[1], err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult result;
  Drain(captured ? out_pipe[0] : -1, err_pipe[0], &result, child, options);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (!runner.empty()) result.out = WithoutCarriageReturns(result.out);
  if (kProgramsUseAddressSanitizer && options.memory_limit_bytes != 0) {
    result.err = WithoutRefusedAllocationReports(result.err);
  }
  return result;
}

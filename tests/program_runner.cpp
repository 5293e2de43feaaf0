#include "tests/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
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
#include <stdexcept>
#include <system_error>

#ifndef SUITE_BUILD_DIR
#error "SUITE_BUILD_DIR must name the build tree"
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

constexpr uid_t kNobody = 65534;
constexpr int kTimeoutSeconds = 120;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The program in a build tree (<dir>/pixdex/pixdex) or, failing that, in a
// flat directory of programs such as an installed bin (<dir>/pixdex).
std::string ProgramPath(const std::string& program) {
  std::string directory = Environment("SUITE_PROGRAM_DIR");
  if (directory.empty()) directory = SUITE_BUILD_DIR;
  const std::string file = program + Environment("SUITE_PROGRAM_SUFFIX");
  std::filesystem::path path = std::filesystem::path(directory) / program / file;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    path = std::filesystem::path(directory) / file;
  }
  return std::filesystem::absolute(path).string();
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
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
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  const int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (options.zero_file_size_limit) {
    signal(SIGXFSZ, options.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
    struct rlimit limit = {0, 0};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.memory_limit_bytes != 0 &&
      !LimitMemory(options.memory_limit_bytes)) {
    _exit(126);
  }
  if (options.as_unprivileged_user) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
        setuid(kNobody) != 0) {
      _exit(126);
    }
  }
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads both pipes to their ends, so that neither can fill up and stall
// the child.
void Drain(int out_fd, int err_fd, RunResult* result, pid_t child) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result->out, &result->err};
  int open_pipes = 2;
  char chunk[65536];
  while (open_pipes > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
    if (poll(fds, 2, 1000) < 0) {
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

bool ProgramsRunNatively() { return Environment("SUITE_PROGRAM_RUNNER").empty(); }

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
  command.push_back(ProgramPath(program));
  command.insert(command.end(), args.begin(), args.end());

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    ExecChild(command, directory, options, out_pipe[1], err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult result;
  Drain(out_pipe[0], err_pipe[0], &result, child);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (!runner.empty()) result.out = WithoutCarriageReturns(result.out);
  return result;
}

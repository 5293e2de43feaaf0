// The whole pixdex process, timed: pixdex as built, pixdex limited to the
// portable kernel, and pixdex built with the plain scan only at -O2, each run
// on three 4096 x 4096 pictures against the built-in palette. Reports the
// best wall-clock time of several runs, the speed-up over the plain scan,
// and the peak resident memory of each run against 4 bytes a pixel plus
// 8 MiB. All programs must write the same bytes.
//
//   pixdex_process_bench [runs]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/tga.h"
#include "pixdex/builtin_palette.h"
#include "pixdex/nearest_colour.h"

namespace {

constexpr std::uint16_t kSide = 4096;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kMemoryLimitMiB = 4.0 * kSide * kSide / kMiB + 8.0;

struct Picture {
  const char* name;
  const char* file;
  int first_entry;  // -1: random bytes
  int last_entry;
  double target_speedup_avx2;
};

const Picture kPictures[] = {
    {"noise", "noise.tga", -1, -1, 6.0},
    {"entries 200-254", "high.tga", 200, 254, 4.0},
    {"entries 0-31", "low.tga", 0, 31, 1.0},
};

struct Program {
  std::string label;
  std::string path;
  SearchKernel search;
};

struct Run {
  bool ok = false;
  double seconds = 0;      // wall clock
  double cpu_seconds = 0;  // user and system time
  double peak_mib = 0;
};

double Seconds(const struct timeval& time) {
  return static_cast<double>(time.tv_sec) +
         static_cast<double>(time.tv_usec) / 1e6;
}

// A small, fast generator (splitmix64), so that the pictures are the same
// in every run of the benchmark.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
};

// Writes the picture row by row, so that this process stays small: a
// child's peak memory counts the memory of the process it was forked from.
bool WritePicture(const std::string& path, const Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  TgaHeader header;
  header.image_type = kTgaUncompressedTrueColor;
  header.width = kSide;
  header.height = kSide;
  header.pixel_depth = kTgaDepth24;
  const TgaHeaderBytes header_bytes = EncodeTgaHeader(header);
  bool ok = std::fwrite(header_bytes.data(), 1, header_bytes.size(), file) ==
            header_bytes.size();
  const Palette palette = BuiltinPalette();
  SplitMix random{static_cast<std::uint64_t>(picture.first_entry) + 7};
  std::vector<std::uint8_t> row(3 * std::size_t{kSide});
  for (int y = 0; y < kSide && ok; ++y) {
    for (std::size_t x = 0; x < kSide; ++x) {
      const std::uint64_t r = random.Next();
      if (picture.first_entry < 0) {
        row[3 * x] = static_cast<std::uint8_t>(r);
        row[3 * x + 1] = static_cast<std::uint8_t>(r >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(r >> 16);
      } else {
        const int span = picture.last_entry - picture.first_entry + 1;
        const Rgb& colour =
            palette[picture.first_entry + static_cast<int>(r % span)];
        row[3 * x] = colour.blue;
        row[3 * x + 1] = colour.green;
        row[3 * x + 2] = colour.red;
      }
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return std::fclose(file) == 0 && ok;
}

// Runs `program picture_file` in `directory` with its output thrown away.
Run RunOnce(const std::string& program, const std::string& directory,
            const char* picture_file) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), picture_file,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  run.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peak_mib = static_cast<double>(usage.ru_maxrss) * 1024.0 / kMiB;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  std::array<char, 65536> ba;
  std::array<char, 65536> bb;
  while (same) {
    const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
    if (na == 0) break;
  }
  if (fa != nullptr) std::fclose(fa);
  if (fb != nullptr) std::fclose(fb);
  return same;
}

std::string ProcessorName() {
  std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
  if (cpuinfo == nullptr) return "unknown";
  char line[512];
  std::string name = "unknown";
  while (std::fgets(line, sizeof line, cpuinfo) != nullptr) {
    if (std::strncmp(line, "model name", 10) == 0) {
      const char* colon = std::strchr(line, ':');
      if (colon != nullptr) {
        name = colon + 1;
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of("\n ") + 1);
      }
      break;
    }
  }
  std::fclose(cpuinfo);
  return name;
}

double OwnPeakMiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMiB;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char directory_template[] = "/tmp/pixdex-bench-XXXXXX";
  const char* made = mkdtemp(directory_template);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string directory = made;

  const std::vector<Program> programs = {
      {"pixdex", PIXDEX_PROGRAM, BestSearchKernel()},
      {"pixdex, portable", PIXDEX_PORTABLE_PROGRAM, SearchKernel::kPortable},
      {"plain scan, -O2", PIXDEX_PLAIN_PROGRAM, SearchKernel::kPlain},
  };
  // The runs of the last program are the ones the others are measured by.
  const std::size_t reference = programs.size() - 1;

  std::printf("Whole pixdex process, %d x %d pictures, built-in palette\n",
              kSide, kSide);
  std::printf("Processor: %s\n", ProcessorName().c_str());
  std::printf(
      "Best wall-clock and processor (user + system) times of %d "
      "runs; the speed-up is that of the wall-clock time; peak memory "
      "is the largest resident set of those runs\n",
      runs);
  std::printf("Memory limit: 4 bytes a pixel + 8 MiB = %.1f MiB\n\n",
              kMemoryLimitMiB);
  std::printf("%-16s %-22s %-9s %9s %8s %9s %8s %11s %7s\n", "picture",
              "program", "search", "wall (s)", "cpu (s)", "speed-up", "target",
              "peak (MiB)", "memory");

  bool all_ok = true;
  for (const Picture& picture : kPictures) {
    const std::string picture_path = directory + "/" + picture.file;
    if (!WritePicture(picture_path, picture)) {
      std::printf("cannot write %s\n", picture_path.c_str());
      return 1;
    }
    const std::string output_path =
        picture_path.substr(0, picture_path.size() - 3) + "lmp";
    std::vector<Run> best(programs.size());
    std::vector<std::string> outputs;
    for (std::size_t p = 0; p < programs.size(); ++p) {
      best[p].seconds = 1e30;
      best[p].cpu_seconds = 1e30;
      for (int r = 0; r < runs; ++r) {
        const Run run = RunOnce(programs[p].path, directory, picture.file);
        if (!run.ok) {
          std::printf("%s failed on %s (files left in %s)\n",
                      programs[p].path.c_str(), picture.file,
                      directory.c_str());
          return 1;
        }
        best[p].seconds = std::min(best[p].seconds, run.seconds);
        best[p].cpu_seconds = std::min(best[p].cpu_seconds, run.cpu_seconds);
        best[p].peak_mib = std::max(best[p].peak_mib, run.peak_mib);
      }
      const std::string kept = output_path + "." + std::to_string(p);
      std::rename(output_path.c_str(), kept.c_str());
      outputs.push_back(kept);
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const double speedup = best[reference].seconds / best[p].seconds;
      const bool fits = best[p].peak_mib <= kMemoryLimitMiB;
      double target = 0;
      if (programs[p].search == SearchKernel::kAvx2) {
        target = picture.target_speedup_avx2;
      }
      std::string target_text = "-";
      if (target > 0) {
        target_text = (speedup >= target ? ">=" : "MISSED ") +
                      std::to_string(static_cast<int>(target)) + "x";
      }
      std::printf("%-16s %-22s %-9s %9.3f %8.3f %8.1fx %8s %11.1f %7s\n",
                  picture.name, programs[p].label.c_str(),
                  SearchKernelName(programs[p].search), best[p].seconds,
                  best[p].cpu_seconds, speedup, target_text.c_str(),
                  best[p].peak_mib, fits ? "fits" : "OVER");
      if (!SameFiles(outputs[p], outputs[reference])) {
        std::printf("  output differs from the plain scan's!\n");
        all_ok = false;
      }
    }
    for (const std::string& output : outputs) std::remove(output.c_str());
    std::remove(picture_path.c_str());
  }
  std::printf(
      "\nPeak memory of this process, which a child's figure starts "
      "from since it is forked from it: %.1f MiB\n",
      OwnPeakMiB());
  rmdir(directory.c_str());
  return all_ok ? 0 : 1;
}

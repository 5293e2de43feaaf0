// The whole pixdex process, timed.
//
// Big pictures: three 4096 x 4096 pictures indexed to the built-in palette
// by pixdex on all processors and on one, by pixdex limited to the portable
// kernel, by pixdex limited to the plain scan on one thread (the
// exact reference), by Pillow's quantize (approximate: its pixels that miss
// their nearest colour are counted), and by the floor of the job (read the
// picture, write and sync an LMP picture of its size, no search). Reports
// the best wall-clock and processor times of `runs` runs, the speed-up over
// the plain scan and the peak resident memory; every pixdex must write the
// reference's bytes. Then pixdex's peak memory on noise of 1024, 4096 and
// 16384 pixels a side, against one bound for every size.
//
// Against the floor: pixdex on all processors and the floor in turn, on
// noise of 4096 and 8192 pixels a side, on the disk and on a tmpfs (where
// syncs cost nothing). Thread scaling: pixdex on 8192 x 8192 noise on 1, 2,
// 4, 8 and all processors, every run's bytes the same. Both report medians
// of `loop_runs` rounds and the median of the rounds' ratios.
//
// Small pictures: folders of 1000 noise pictures of 64 x 64 and 200 of
// 256 x 256, on the disk and on a tmpfs, converted as a shell loop converts
// them: one pixdex process a file, one after the other, on one processor.
// Each loop is timed against the same loop running /bin/true on every file,
// which is what starting a process costs at all, and the floor's loop, the
// least that converting the files one process a file can cost; the runs
// take the three in turn, and the medians of `loop_runs` runs are reported
// with the medians of their ratios to /bin/true's. Every output must hold the indexes that the search in
// this process gives.
//
// Every table gives the page faults of the runs (minor and major, as the
// system counts them for the child), and the load averages are printed at
// the start and the end, as the figures depend on what else runs.
//
//   pixdex_process_bench [runs [loop_runs]]    runs 0: small pictures only
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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
#include <optional>
#include <string>
#include <vector>

#include "formats/lmp_picture.h"
#include "formats/tga.h"
#include "palettes/builtin_palette.h"
#include "pixdex/indexer.h"
#include "search/search.h"

namespace {

constexpr std::uint16_t kSide = 4096;
constexpr double kMiB = 1024.0 * 1024.0;

struct Picture {
  const char* name;
  const char* file;
  int first_entry;  // -1: random bytes
  int last_entry;
};

const Picture kPictures[] = {
    {"noise", "noise.tga", -1, -1},
    {"entries 200-254", "high.tga", 200, 254},
    {"entries 0-31", "low.tga", 0, 31},
};

struct Run {
  bool ok = false;
  double seconds = 0;      // wall clock
  double cpu_seconds = 0;  // user and system time
  double peak_mib = 0;
  long faults = 0;  // page faults, minor and major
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

// Writes a `side` x `side` picture row by row, so that this process stays
// small: a child's peak memory counts the memory of the process it was
// forked from. The same seed gives the same picture.
bool WritePicture(const std::string& path, const Picture& picture,
                  std::uint16_t side, std::uint64_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  TgaHeader header;
  header.image_type = kTgaUncompressedTrueColor;
  header.width = side;
  header.height = side;
  header.pixel_depth = kTgaDepth24;
  const TgaHeaderBytes header_bytes = EncodeTgaHeader(header);
  bool ok = std::fwrite(header_bytes.data(), 1, header_bytes.size(), file) ==
            header_bytes.size();
  const Palette palette = BuiltinPalette();
  SplitMix random{seed};
  std::vector<std::uint8_t> row(3 * std::size_t{side});
  for (int y = 0; y < side && ok; ++y) {
    for (std::size_t x = 0; x < side; ++x) {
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

// Keeps the calling process on the first `processors` processors it may
// run on (0: all of them). False when that cannot be done.
bool KeepOnProcessors(int processors) {
  if (processors <= 0) return true;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int count = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && count < processors; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &chosen);
    ++count;
  }
  return count == processors &&
         sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// The processors this process may run on.
int UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return CPU_COUNT(&allowed);
}

// Runs `arguments` (the program first) in `directory` with its output
// thrown away, on the first `processors` processors it may run on (0: all).
Run RunOnce(const std::vector<std::string>& arguments,
            const std::string& directory, int processors = 0) {
  Run run;
  std::vector<char*> argv;
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(127);
    if (!KeepOnProcessors(processors)) _exit(127);
    execv(argv[0], argv.data());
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
  run.faults = usage.ru_minflt + usage.ru_majflt;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs `program picture_file` in `directory` with its output thrown away.
Run RunOnce(const std::string& program, const std::string& directory,
            const char* picture_file) {
  return RunOnce({program, picture_file}, directory);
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

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  std::array<std::uint8_t, 65536> block;
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    bytes->insert(bytes->end(), block.begin(), block.begin() + got);
  }
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// Whether `lmp_path` holds the picture of `tga_path` indexed by `search`:
// the header, then one index a pixel, top row first.
bool HoldsIndexedPicture(const std::string& lmp_path,
                         const std::string& tga_path,
                         const NearestIndexSearch& search) {
  std::vector<std::uint8_t> tga;
  std::vector<std::uint8_t> lmp;
  if (!ReadWholeFile(tga_path, &tga) || !ReadWholeFile(lmp_path, &lmp) ||
      tga.size() < kTgaHeaderSize) {
    return false;
  }
  TgaHeaderBytes header_bytes;
  std::memcpy(header_bytes.data(), tga.data(), header_bytes.size());
  const TgaHeader header = DecodeTgaHeader(header_bytes);
  if (!TgaFileHoldsPixelBlock(header, tga.size())) return false;
  std::vector<std::uint8_t> expected(
      static_cast<std::size_t>(LmpFileSize(header.width, header.height)));
  EncodeLmpHeader(header.width, header.height, expected.data());
  IndexTgaPicture(header, tga.data() + TgaPixelBlockOffset(header), search,
                  expected.data() + kLmpHeaderSize);
  return lmp == expected;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                 : (values[middle - 1] + values[middle]) / 2;
}

// Keeps this process, and every process it starts from now on, on the first
// processor it may run on, until the object goes; then the processors it
// had are given back.
class OnOneProcessor {
 public:
  OnOneProcessor() {
    CPU_ZERO(&allowed_);
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed_)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (sched_setaffinity(0, sizeof one, &one) == 0) processor_ = cpu;
      return;
    }
  }
  ~OnOneProcessor() {
    if (processor_ >= 0) sched_setaffinity(0, sizeof allowed_, &allowed_);
  }
  OnOneProcessor(const OnOneProcessor&) = delete;
  OnOneProcessor& operator=(const OnOneProcessor&) = delete;

  // -1 when the process could not be kept on one processor.
  int processor() const { return processor_; }

 private:
  cpu_set_t allowed_;
  int processor_ = -1;
};

// Where the benchmark's files go: a directory on the disk, and one on a
// tmpfs (in memory, where syncs cost nothing), when the machine has one.
struct Place {
  const char* name;
  std::string directory;
};

struct PictureFolder {
  const char* name;
  const char* folder;
  int files;
  std::uint16_t side;
  double disk_target;   // 0: none
  double tmpfs_target;  // 0: none
};

const PictureFolder kPictureFolders[] = {
    {"1000 x 64 x 64", "small", 1000, 64, 0, 1.15},
    {"200 x 256 x 256", "medium", 200, 256, 0, 1.3},
};

std::string NumberedPicture(int number) {
  return "picture-" + std::to_string(number) + ".tga";
}

// The time that `program picture-N.tga`, run in `directory` for every file
// in turn, takes in all, with the page faults of all its runs; not ok when
// a run fails.
Run RunLoop(const std::string& program, const std::string& directory,
            int files) {
  Run loop;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < files; ++n) {
    const Run run = RunOnce({program, NumberedPicture(n)}, directory);
    if (!run.ok) return loop;
    loop.faults += run.faults;
  }
  loop.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  loop.ok = true;
  return loop;
}

std::string TargetText(double ratio, double target, const char* within) {
  if (target <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%s%.2fx",
                ratio <= target ? within : "MISSED ", target);
  return text;
}

bool BenchSmallPictureLoops(const std::vector<Place>& places, int loop_runs) {
  const std::string process_start = "/bin/true";
  std::printf(
      "\nSmall pictures, one process a file in turn, as a shell loop "
      "converts a folder: medians of %d runs, each loop timed against "
      "%s run on every file, %s, the floor and pixdex in turn; the floor's "
      "ratio and pixdex's are the medians of the runs' ratios to %s's\n",
      loop_runs, process_start.c_str(), process_start.c_str(),
      process_start.c_str());
  const OnOneProcessor pinned;
  if (pinned.processor() >= 0) {
    std::printf("Every process on processor %d\n\n", pinned.processor());
  } else {
    std::printf("Processes not kept on one processor!\n\n");
  }
  std::printf("%-18s %-6s %9s %10s %11s %7s %7s %10s %17s %15s\n", "loop",
              "where", "true (s)", "floor (s)", "pixdex (s)", "floor", "ratio",
              "target", "more a file (ms)", "faults a file");

  const NearestIndexSearch search(BuiltinPalette());
  const Picture& noise = kPictures[0];  // random bytes
  bool all_ok = true;
  for (const PictureFolder& folder : kPictureFolders) {
    for (const Place& place : places) {
      const std::string folder_path = place.directory + "/" + folder.folder;
      if (mkdir(folder_path.c_str(), 0755) != 0) {
        std::printf("cannot make %s\n", folder_path.c_str());
        return false;
      }
      for (int n = 0; n < folder.files; ++n) {
        const std::string path = folder_path + "/" + NumberedPicture(n);
        if (!WritePicture(path, noise, folder.side,
                          static_cast<std::uint64_t>(n) * 1000 + folder.side)) {
          std::printf("cannot write %s\n", path.c_str());
          return false;
        }
      }
      // A first loop of each, not counted, writes the outputs that the
      // counted loops then replace, and brings the pictures into memory.
      // The floor's loop writes its own outputs over pixdex's, which the
      // last loop of each round writes again.
      std::vector<double> true_seconds;
      std::vector<double> floor_seconds;
      std::vector<double> pixdex_seconds;
      std::vector<double> floor_ratios;
      std::vector<double> ratios;
      std::vector<double> faults;
      for (int r = -1; r < loop_runs; ++r) {
        const Run t = RunLoop(process_start, folder_path, folder.files);
        const Run f = RunLoop(PIXDEX_FLOOR_PROGRAM, folder_path, folder.files);
        const Run p = RunLoop(PIXDEX_PROGRAM, folder_path, folder.files);
        if (!t.ok || !f.ok || !p.ok) {
          std::printf("a run failed in %s (files left there)\n",
                      folder_path.c_str());
          return false;
        }
        if (r < 0) continue;
        true_seconds.push_back(t.seconds);
        floor_seconds.push_back(f.seconds);
        pixdex_seconds.push_back(p.seconds);
        floor_ratios.push_back(f.seconds / t.seconds);
        ratios.push_back(p.seconds / t.seconds);
        faults.push_back(static_cast<double>(p.faults) / folder.files);
      }
      const double ratio = Median(ratios);
      const bool on_tmpfs = std::strcmp(place.name, "tmpfs") == 0;
      const std::string target_text = TargetText(
          ratio, on_tmpfs ? folder.tmpfs_target : folder.disk_target, "<=");
      const double true_median = Median(true_seconds);
      const double pixdex_median = Median(pixdex_seconds);
      std::printf("%-18s %-6s %9.3f %10.3f %11.3f %6.2fx %6.2fx %10s %17.3f "
                  "%15.0f\n",
                  folder.name, place.name, true_median, Median(floor_seconds),
                  pixdex_median, Median(floor_ratios), ratio,
                  target_text.c_str(),
                  (pixdex_median - true_median) * 1000.0 / folder.files,
                  Median(faults));

      for (int n = 0; n < folder.files; ++n) {
        const std::string tga_path = folder_path + "/" + NumberedPicture(n);
        const std::string lmp_path =
            tga_path.substr(0, tga_path.size() - 3) + "lmp";
        if (!HoldsIndexedPicture(lmp_path, tga_path, search)) {
          std::printf("  %s does not hold the indexes of %s!\n",
                      lmp_path.c_str(), tga_path.c_str());
          all_ok = false;
        }
        std::remove(lmp_path.c_str());
        std::remove(tga_path.c_str());
      }
      rmdir(folder_path.c_str());
    }
  }
  return all_ok;
}

// One way of running a program on a picture, in rounds with others.
struct Way {
  std::string label;
  std::string program;
  int processors;  // 0: all
};

// The medians of a way's runs, and its ratio to the first way: the median
// of the rounds' ratios.
struct Medians {
  double seconds = 0;
  double cpu_seconds = 0;
  double faults = 0;
  double peak_mib = 0;  // the largest
  double ratio = 0;
};

// Runs every way on `picture_file` in `directory` once a round, in turn,
// for `rounds` rounds after one that is not counted, so that all of them
// meet the machine's changing load alike. After every run of a way with
// `exact` set, its LMP picture must hold the bytes of the first way's first
// run; `all_same` says whether they did. Nothing when a run fails.
std::optional<std::vector<Medians>> RunInRounds(const std::vector<Way>& ways,
                                                const std::string& directory,
                                                const char* picture_file,
                                                int rounds, bool exact,
                                                bool* all_same) {
  const std::string picture_path = directory + "/" + picture_file;
  const std::string lmp_path =
      picture_path.substr(0, picture_path.size() - 3) + "lmp";
  const std::string reference_path = lmp_path + ".first";
  std::vector<std::vector<Run>> runs(ways.size());
  *all_same = true;
  for (int round = -1; round < rounds; ++round) {
    for (std::size_t k = 0; k < ways.size(); ++k) {
      const Run run = RunOnce({ways[k].program, picture_file}, directory,
                              ways[k].processors);
      if (!run.ok) {
        std::printf("%s failed on %s (files left in %s)\n",
                    ways[k].label.c_str(), picture_file, directory.c_str());
        return std::nullopt;
      }
      if (exact && round < 0 && k == 0) {
        std::rename(lmp_path.c_str(), reference_path.c_str());
      } else if (exact) {
        *all_same = SameFiles(lmp_path, reference_path) && *all_same;
      }
      if (round >= 0) runs[k].push_back(run);
    }
  }
  std::remove(reference_path.c_str());
  std::remove(lmp_path.c_str());
  std::vector<Medians> medians(ways.size());
  for (std::size_t k = 0; k < ways.size(); ++k) {
    std::vector<double> seconds, cpu, faults, ratios;
    for (std::size_t r = 0; r < runs[k].size(); ++r) {
      seconds.push_back(runs[k][r].seconds);
      cpu.push_back(runs[k][r].cpu_seconds);
      faults.push_back(static_cast<double>(runs[k][r].faults));
      ratios.push_back(runs[k][r].seconds / runs[0][r].seconds);
      medians[k].peak_mib = std::max(medians[k].peak_mib, runs[k][r].peak_mib);
    }
    medians[k].seconds = Median(seconds);
    medians[k].cpu_seconds = Median(cpu);
    medians[k].faults = Median(faults);
    medians[k].ratio = Median(ratios);
  }
  return medians;
}

// pixdex on 8192 x 8192 noise on 1, 2, 4, 8 and all processors (the first
// of those this process may run on), against itself on one.
bool BenchThreadScaling(const Place& place, int rounds) {
  constexpr std::uint16_t kScalingSide = 8192;
  const int usable = UsableProcessors();
  std::vector<Way> ways;
  for (const int processors : {1, 2, 4, 8}) {
    if (processors >= usable) break;
    ways.push_back({std::to_string(processors), PIXDEX_PROGRAM, processors});
  }
  ways.push_back({std::to_string(usable) + " (all)", PIXDEX_PROGRAM, 0});

  std::printf(
      "\nThread scaling: pixdex on %d x %d noise on %s, on the first "
      "processors it may run on; medians of %d rounds, each way once a "
      "round; the speed-up is the median of the rounds' ratios to one "
      "processor\n\n",
      kScalingSide, kScalingSide, place.name, rounds);
  const Picture& noise = kPictures[0];
  const std::string picture_path = place.directory + "/" + noise.file;
  if (!WritePicture(picture_path, noise, kScalingSide, kScalingSide)) {
    std::printf("cannot write %s\n", picture_path.c_str());
    return false;
  }
  bool all_same = false;
  const std::optional<std::vector<Medians>> medians = RunInRounds(
      ways, place.directory, noise.file, rounds, true, &all_same);
  std::remove(picture_path.c_str());
  if (!medians) return false;
  std::printf("%-11s %9s %8s %9s %11s %9s %10s\n", "processors", "wall (s)",
              "cpu (s)", "faults", "peak (MiB)", "speed-up", "target");
  for (std::size_t k = 0; k < ways.size(); ++k) {
    const Medians& m = (*medians)[k];
    const double speed_up = 1.0 / m.ratio;
    const int processors = ways[k].processors > 0 ? ways[k].processors : usable;
    const double target = processors == 4 ? 2.5 : processors == usable ? 4 : 0;
    char target_text[32] = "-";
    if (target > 0 && processors > 1) {
      std::snprintf(target_text, sizeof target_text, "%s%.1fx",
                    speed_up >= target ? ">=" : "MISSED ", target);
    }
    std::printf("%-11s %9.3f %8.3f %9.0f %11.1f %8.2fx %10s\n",
                ways[k].label.c_str(), m.seconds, m.cpu_seconds, m.faults,
                m.peak_mib, speed_up, target_text);
  }
  if (!all_same) std::printf("the outputs DIFFER from one run to another\n");
  return all_same;
}

// pixdex on all processors against the floor, on noise of 4096 and 8192
// pixels a side, on the disk and on tmpfs.
bool BenchAgainstFloor(const std::vector<Place>& places, int rounds) {
  std::printf(
      "\npixdex on all processors against the floor (one thread: read the "
      "picture, write an LMP of its size, sync, rename), noise; medians of "
      "%d rounds, the floor and pixdex in turn; the ratio is the median of "
      "the rounds' ratios\n\n",
      rounds);
  std::printf("%-11s %-6s %10s %11s %7s %9s %13s %14s %11s\n", "picture",
              "where", "floor (s)", "pixdex (s)", "ratio", "target",
              "floor faults", "pixdex faults", "peak (MiB)");
  const std::vector<Way> ways = {{"floor", PIXDEX_FLOOR_PROGRAM, 0},
                                 {"pixdex", PIXDEX_PROGRAM, 0}};
  const Picture& noise = kPictures[0];
  for (const std::uint16_t side : {4096, 8192}) {
    for (const Place& place : places) {
      const std::string picture_path = place.directory + "/" + noise.file;
      if (!WritePicture(picture_path, noise, side, side + 1)) {
        std::printf("cannot write %s\n", picture_path.c_str());
        return false;
      }
      bool all_same = false;
      const std::optional<std::vector<Medians>> medians = RunInRounds(
          ways, place.directory, noise.file, rounds, false, &all_same);
      std::remove(picture_path.c_str());
      if (!medians) return false;
      const Medians& floor = (*medians)[0];
      const Medians& pixdex = (*medians)[1];
      const bool on_tmpfs = std::strcmp(place.name, "tmpfs") == 0;
      const std::string size =
          std::to_string(side) + " x " + std::to_string(side);
      std::printf("%-11s %-6s %10.3f %11.3f %6.2fx %9s %13.0f %14.0f %11.1f\n",
                  size.c_str(), place.name, floor.seconds, pixdex.seconds,
                  pixdex.ratio,
                  TargetText(pixdex.ratio, on_tmpfs ? 1.0 : 0, "<=").c_str(),
                  floor.faults, pixdex.faults, pixdex.peak_mib);
    }
  }
  return true;
}

// The Python that has Pillow, or "" when none has.
std::string PythonWithPillow(const std::string& directory) {
  for (const char* python : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
    if (access(python, X_OK) != 0) continue;
    if (RunOnce({python, "-c", "import PIL"}, directory).ok) return python;
  }
  return "";
}

int Distance(const Rgb& a, const std::uint8_t* bgr) {
  return std::abs(a.red - bgr[2]) + std::abs(a.green - bgr[1]) +
         std::abs(a.blue - bgr[0]);
}

// How many pixels of the picture `tga_path` Pillow's indexes in `raw_path`
// give a colour farther than the nearest one, which the exact LMP picture
// `lmp_path` holds; -1 when the files cannot be compared.
long long NotNearest(const std::string& tga_path, const std::string& lmp_path,
                     const std::string& raw_path) {
  std::vector<std::uint8_t> tga;
  std::vector<std::uint8_t> lmp;
  std::vector<std::uint8_t> raw;
  if (!ReadWholeFile(tga_path, &tga) || !ReadWholeFile(lmp_path, &lmp) ||
      !ReadWholeFile(raw_path, &raw) || tga.size() < kTgaHeaderSize) {
    return -1;
  }
  TgaHeaderBytes header_bytes;
  std::memcpy(header_bytes.data(), tga.data(), header_bytes.size());
  const TgaHeader header = DecodeTgaHeader(header_bytes);
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  if (lmp.size() != kLmpHeaderSize + pixels || raw.size() != pixels ||
      !TgaFileHoldsPixelBlock(header, tga.size())) {
    return -1;
  }
  Palette palette = BuiltinPalette();
  palette[255] = palette[0];  // as the script gives it to Pillow
  long long farther = 0;
  for (std::uint32_t y = 0; y < header.height; ++y) {
    const std::uint8_t* row =
        tga.data() + TgaPixelBlockOffset(header) + TgaRowOffset(header, y);
    for (std::uint32_t c = 0; c < header.width; ++c) {
      const std::uint64_t at = std::uint64_t{header.width} * y + c;
      const std::uint8_t* bgr = row + kTgaBytesPerPixel * c;
      if (Distance(palette[raw[at]], bgr) >
          Distance(palette[lmp[kLmpHeaderSize + at]], bgr)) {
        ++farther;
      }
    }
  }
  return farther;
}

// One way of doing the job, timed as a whole process.
struct Contender {
  std::string label;
  std::vector<std::string> arguments;  // "@" stands for the picture file
  int processors;  // 0: all
  // What it writes, relative to the directory ("" for the picture's LMP),
  // and whether that must be the exact picture, byte for byte.
  std::string output;
  bool exact;
};

Run RunContender(const Contender& contender, const std::string& directory,
                 const char* picture_file) {
  std::vector<std::string> arguments = contender.arguments;
  for (std::string& argument : arguments) {
    if (argument == "@") argument = picture_file;
  }
  return RunOnce(arguments, directory, contender.processors);
}

// The best of the runs so far: least times and page faults, greatest peak.
void KeepBest(const Run& run, bool first, Run* best) {
  if (first) {
    *best = run;
    return;
  }
  best->seconds = std::min(best->seconds, run.seconds);
  best->cpu_seconds = std::min(best->cpu_seconds, run.cpu_seconds);
  best->peak_mib = std::max(best->peak_mib, run.peak_mib);
  best->faults = std::min(best->faults, run.faults);
}

bool BenchBigPictures(const std::string& directory, int runs) {
  const std::string python = PythonWithPillow(directory);
  // The first is the exact reference that the others are measured by.
  std::vector<Contender> contenders = {
      {"plain scan, 1 thread", {PIXDEX_PLAIN_PROGRAM, "@"}, 0, "", true},
      {"pixdex, all processors", {PIXDEX_PROGRAM, "@"}, 0, "", true},
      {"pixdex, one processor", {PIXDEX_PROGRAM, "@"}, 1, "", true},
      {"pixdex portable, all", {PIXDEX_PORTABLE_PROGRAM, "@"}, 0, "", true},
      {"pixdex portable, one", {PIXDEX_PORTABLE_PROGRAM, "@"}, 1, "", true},
      {"floor: read, write, sync", {PIXDEX_FLOOR_PROGRAM, "@"}, 0, "", false},
  };
  if (!python.empty()) {
    contenders.push_back({"Pillow quantize",
                          {python, PIXDEX_PILLOW_SCRIPT, "@",
                           PIXDEX_BUILTIN_PALETTE_FILE, "pillow.raw"},
                          0,
                          "pillow.raw",
                          false});
  }

  std::printf("Whole process, %d x %d pictures, built-in palette\n", kSide,
              kSide);
  std::printf(
      "Best wall-clock and processor (user + system) times of %d rounds, "
      "each way once a round (the plain scan once); the "
      "speed-up is that of the wall-clock time over the plain scan; peak "
      "memory is the largest resident set of those runs. Pillow runs on one "
      "processor, as Python does; it is approximate, and the last column "
      "counts its pixels that are not given their nearest colour.\n",
      runs);
  if (python.empty()) {
    std::printf("Pillow not found (python3-pil): left out\n");
  }
  std::printf("\n%-16s %-27s %9s %8s %9s %11s %8s  %s\n", "picture", "way",
              "wall (s)", "cpu (s)", "speed-up", "peak (MiB)", "faults",
              "output");

  bool all_ok = true;
  for (const Picture& picture : kPictures) {
    const std::string picture_path = directory + "/" + picture.file;
    if (!WritePicture(picture_path, picture, kSide,
                      static_cast<std::uint64_t>(picture.first_entry) + 7)) {
      std::printf("cannot write %s\n", picture_path.c_str());
      return false;
    }
    const std::string lmp_path =
        picture_path.substr(0, picture_path.size() - 3) + "lmp";
    const std::string reference_path = lmp_path + ".exact";
    // Round by round, each way once a round, so that all of them meet the
    // machine's changing load alike. The plain scan, the reference, runs
    // once, first.
    std::vector<Run> best(contenders.size());
    std::vector<std::string> checks(contenders.size(), "-");
    for (int round = 0; round < runs; ++round) {
      for (std::size_t k = round == 0 ? 0 : 1; k < contenders.size(); ++k) {
        const Contender& contender = contenders[k];
        const Run run = RunContender(contender, directory, picture.file);
        if (!run.ok) {
          std::printf("%s failed on %s (files left in %s)\n",
                      contender.label.c_str(), picture.file,
                      directory.c_str());
          return false;
        }
        KeepBest(run, round == 0, &best[k]);
        if (k == 0) {
          std::rename(lmp_path.c_str(), reference_path.c_str());
          checks[k] = "the reference";
        } else if (contender.exact) {
          const bool same = SameFiles(lmp_path, reference_path);
          if (round == 0 || !same) checks[k] = same ? "same bytes" : "DIFFERS";
          all_ok = all_ok && same;
        } else if (!contender.output.empty()) {
          const std::string output_path = directory + "/" + contender.output;
          const long long farther =
              NotNearest(picture_path, reference_path, output_path);
          checks[k] = farther < 0 ? "cannot compare"
                                  : std::to_string(farther) + " of " +
                                        std::to_string(kSide * kSide) +
                                        " not nearest";
          std::remove(output_path.c_str());
        }
      }
    }
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      std::printf("%-16s %-27s %9.3f %8.3f %8.1fx %11.1f %8ld  %s\n",
                  picture.name, contenders[k].label.c_str(), best[k].seconds,
                  best[k].cpu_seconds, best[0].seconds / best[k].seconds,
                  best[k].peak_mib, best[k].faults, checks[k].c_str());
    }
    // The targets, on noise: pixdex on one processor at most half Pillow's
    // time, and on all processors at most 1.5 times the floor.
    if (picture.first_entry < 0) {
      std::printf("%-16s pixdex, all processors / floor: %.2f (target 1.5)\n",
                  "", best[1].seconds / best[5].seconds);
      if (!python.empty()) {
        std::printf("%-16s pixdex, one processor / Pillow: %.2f (target 0.5)\n",
                    "", best[2].seconds / best[6].seconds);
      }
    }
    std::remove(reference_path.c_str());
    std::remove(lmp_path.c_str());
    std::remove(picture_path.c_str());
  }
  return all_ok;
}

// Peak memory of pixdex on noise pictures of growing sides: the pixels are
// read a strip at a time, so it stays under one bound whatever the size.
bool BenchPeakMemory(const std::string& directory) {
  constexpr double kBoundMiB = 64.0;
  std::printf("\nPeak memory of pixdex on noise, bound %.0f MiB\n", kBoundMiB);
  std::printf("%-14s %9s %11s\n", "picture", "wall (s)", "peak (MiB)");
  bool all_ok = true;
  const Picture noise = kPictures[0];
  for (const std::uint16_t side : {1024, 4096, 16384}) {
    const std::string picture_path = directory + "/" + noise.file;
    if (!WritePicture(picture_path, noise, side, side)) {
      std::printf("cannot write %s\n", picture_path.c_str());
      return false;
    }
    const Run run = RunOnce(PIXDEX_PROGRAM, directory, noise.file);
    const std::string size =
        std::to_string(side) + " x " + std::to_string(side);
    std::printf("%-14s %9.3f %11.1f  %s\n", size.c_str(), run.seconds,
                run.peak_mib,
                !run.ok                     ? "FAILED"
                : run.peak_mib <= kBoundMiB ? "within"
                                            : "OVER");
    all_ok = all_ok && run.ok && run.peak_mib <= kBoundMiB;
    std::remove(picture_path.c_str());
    std::remove((picture_path.substr(0, picture_path.size() - 3) + "lmp")
                    .c_str());
  }
  return all_ok;
}

// The load averages of the last 1, 5 and 15 minutes, as the system gives
// them.
std::string LoadAverages() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return "unknown";
  double one = 0, five = 0, fifteen = 0;
  const int got = std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen);
  std::fclose(file);
  if (got != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
  return text;
}

bool IsTmpfs(const std::string& path) {
  struct statfs file_system;
  return statfs(path.c_str(), &file_system) == 0 &&
         file_system.f_type == TMPFS_MAGIC;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 3;
  const int loop_runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  char directory_template[] = "/tmp/pixdex-bench-XXXXXX";
  const char* made = mkdtemp(directory_template);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string directory = made;
  std::vector<Place> places = {
      {IsTmpfs(directory) ? "tmpfs" : "disk", directory}};
  char tmpfs_template[] = "/dev/shm/pixdex-bench-XXXXXX";
  if (places[0].name != std::string("tmpfs") && IsTmpfs("/dev/shm") &&
      mkdtemp(tmpfs_template) != nullptr) {
    places.push_back({"tmpfs", tmpfs_template});
  }

  std::printf("Processor: %s, %d usable processors\n", ProcessorName().c_str(),
              UsableProcessors());
  std::printf("Load averages at the start: %s\n", LoadAverages().c_str());
  for (const Place& place : places) {
    std::printf("%s: %s\n", place.name, place.directory.c_str());
  }
  if (places.size() == 1) std::printf("no tmpfs at /dev/shm: left out\n");
  std::printf("\n");
  bool all_ok = true;
  if (runs > 0) {
    all_ok = BenchBigPictures(directory, runs);
    all_ok = BenchPeakMemory(directory) && all_ok;
    all_ok = BenchAgainstFloor(places, loop_runs) && all_ok;
    all_ok = BenchThreadScaling(places.back(), loop_runs) && all_ok;
  }
  all_ok = BenchSmallPictureLoops(places, loop_runs) && all_ok;
  std::printf("\nLoad averages at the end: %s\n", LoadAverages().c_str());
  for (const Place& place : places) rmdir(place.directory.c_str());
  return all_ok ? 0 : 1;
}

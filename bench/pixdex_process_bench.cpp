// The whole pixdex process, timed.
//
// Big pictures: three 4096 x 4096 pictures indexed to the built-in palette
// by pixdex on all processors and on one, by pixdex limited to the portable
// kernel, by pixdex built with the plain scan only at -O2 on one thread (the
// exact reference), by Pillow's quantize (approximate: its pixels that miss
// their nearest colour are counted), and by the floor of the job (read the
// picture, write and sync an LMP picture of its size, no search). Reports
// the best wall-clock and processor times of `runs` runs, the speed-up over
// the plain scan and the peak resident memory; every pixdex must write the
// reference's bytes. Then pixdex's peak memory on noise of 1024, 4096 and
// 16384 pixels a side, against one bound for every size.
//
// Small pictures: folders of 1000 noise pictures of 64 x 64 and 200 of
// 256 x 256, converted as a shell loop converts them: one pixdex process a
// file, one after the other, on one processor. Each loop is timed against
// the same loop running /bin/true on every file, which is what starting a
// process costs at all; the runs alternate between the two, and the medians
// of `loop_runs` runs are reported with the median of their ratios. Every
// output must hold the indexes that the search in this process gives.
//
//   pixdex_process_bench [runs [loop_runs]]    runs 0: small pictures only
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

#include "formats/lmp_picture.h"
#include "formats/tga.h"
#include "palettes/builtin_palette.h"
#include "pixdex/indexer.h"
#include "pixdex/nearest_colour.h"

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

// Runs `arguments` (the program first) in `directory` with its output
// thrown away, on one processor when `one_processor` is set.
Run RunOnce(const std::vector<std::string>& arguments,
            const std::string& directory, bool one_processor = false) {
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
    if (one_processor) {
      cpu_set_t allowed;
      CPU_ZERO(&allowed);
      if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(127);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(127);
        break;
      }
    }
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

struct PictureFolder {
  const char* name;
  const char* folder;
  int files;
  std::uint16_t side;
  double target_ratio;  // 0: none
};

const PictureFolder kPictureFolders[] = {
    {"1000 x 64 x 64", "small", 1000, 64, 1.6},
    {"200 x 256 x 256", "medium", 200, 256, 0},
};

std::string NumberedPicture(int number) {
  return "picture-" + std::to_string(number) + ".tga";
}

// Seconds that `program picture-N.tga`, run in `directory` for every file
// in turn, takes in all; a negative figure when a run fails.
double LoopSeconds(const std::string& program, const std::string& directory,
                   int files) {
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < files; ++n) {
    if (!RunOnce(program, directory, NumberedPicture(n).c_str()).ok) {
      return -1;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                       start)
      .count();
}

bool BenchSmallPictureLoops(const std::string& directory, int loop_runs) {
  const std::string process_start = "/bin/true";
  std::printf(
      "\nSmall pictures, one process a file in turn, as a shell loop "
      "converts a folder: medians of %d runs, each loop timed against "
      "%s run on every file, pixdex and %s in turn\n",
      loop_runs, process_start.c_str(), process_start.c_str());
  const OnOneProcessor pinned;
  if (pinned.processor() >= 0) {
    std::printf("Every process on processor %d\n\n", pinned.processor());
  } else {
    std::printf("Processes not kept on one processor!\n\n");
  }
  std::printf("%-18s %10s %11s %7s %12s %17s\n", "loop", "true (s)",
              "pixdex (s)", "ratio", "target", "more a file (ms)");

  const NearestIndexSearch search(BuiltinPalette());
  const Picture& noise = kPictures[0];  // random bytes
  bool all_ok = true;
  for (const PictureFolder& folder : kPictureFolders) {
    const std::string folder_path = directory + "/" + folder.folder;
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
    std::vector<double> true_seconds;
    std::vector<double> pixdex_seconds;
    std::vector<double> ratios;
    for (int r = -1; r < loop_runs; ++r) {
      const double t = LoopSeconds(process_start, folder_path, folder.files);
      const double p = LoopSeconds(PIXDEX_PROGRAM, folder_path, folder.files);
      if (t < 0 || p < 0) {
        std::printf("a run failed in %s (files left there)\n",
                    folder_path.c_str());
        return false;
      }
      if (r < 0) continue;
      true_seconds.push_back(t);
      pixdex_seconds.push_back(p);
      ratios.push_back(p / t);
    }
    const double ratio = Median(ratios);
    std::string target_text = "-";
    if (folder.target_ratio > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%s%.1fx",
                    ratio <= folder.target_ratio ? "<=" : "MISSED ",
                    folder.target_ratio);
      target_text = text;
    }
    const double true_median = Median(true_seconds);
    const double pixdex_median = Median(pixdex_seconds);
    std::printf("%-18s %10.3f %11.3f %6.2fx %12s %17.3f\n", folder.name,
                true_median, pixdex_median, ratio, target_text.c_str(),
                (pixdex_median - true_median) * 1000.0 / folder.files);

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
  return all_ok;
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
  bool one_processor;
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
  return RunOnce(arguments, directory, contender.one_processor);
}

// The best of the runs so far: least times, greatest peak.
void KeepBest(const Run& run, bool first, Run* best) {
  if (first) {
    *best = run;
    return;
  }
  best->seconds = std::min(best->seconds, run.seconds);
  best->cpu_seconds = std::min(best->cpu_seconds, run.cpu_seconds);
  best->peak_mib = std::max(best->peak_mib, run.peak_mib);
}

bool BenchBigPictures(const std::string& directory, int runs) {
  const std::string python = PythonWithPillow(directory);
  // The first is the exact reference that the others are measured by.
  std::vector<Contender> contenders = {
      {"plain scan, -O2, 1 thread", {PIXDEX_PLAIN_PROGRAM, "@"}, false, "",
       true},
      {"pixdex, all processors", {PIXDEX_PROGRAM, "@"}, false, "", true},
      {"pixdex, one processor", {PIXDEX_PROGRAM, "@"}, true, "", true},
      {"pixdex portable, all", {PIXDEX_PORTABLE_PROGRAM, "@"}, false, "", true},
      {"pixdex portable, one", {PIXDEX_PORTABLE_PROGRAM, "@"}, true, "", true},
      {"floor: read, write, sync", {PIXDEX_FLOOR_PROGRAM, "@"}, false, "",
       false},
  };
  if (!python.empty()) {
    contenders.push_back({"Pillow quantize",
                          {python, PIXDEX_PILLOW_SCRIPT, "@",
                           PIXDEX_BUILTIN_PALETTE_FILE, "pillow.raw"},
                          false,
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
  std::printf("\n%-16s %-27s %9s %8s %9s %11s  %s\n", "picture", "way",
              "wall (s)", "cpu (s)", "speed-up", "peak (MiB)", "output");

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
      std::printf("%-16s %-27s %9.3f %8.3f %8.1fx %11.1f  %s\n", picture.name,
                  contenders[k].label.c_str(), best[k].seconds,
                  best[k].cpu_seconds, best[0].seconds / best[k].seconds,
                  best[k].peak_mib, checks[k].c_str());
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

  std::printf("Processor: %s\n\n", ProcessorName().c_str());
  bool all_ok = true;
  if (runs > 0) {
    all_ok = BenchBigPictures(directory, runs);
    all_ok = BenchPeakMemory(directory) && all_ok;
  }
  all_ok = BenchSmallPictureLoops(directory, loop_runs) && all_ok;
  rmdir(directory.c_str());
  return all_ok ? 0 : 1;
}

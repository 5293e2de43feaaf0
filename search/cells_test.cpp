// The candidates of cells and fine cells, held against the plain scan: the
// lowest-index nearest entry of every colour tried is among the candidates
// of its cell and of its fine cell, and the fine cells' groups hold their
// candidates in increasing index order.
#include "search/cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "palettes/builtin_palette.h"
#include "search/kernels.h"
#include "search/search.h"

namespace {

// Checks the candidate tables and the fine-cell kernel against FindNearestIndex, which scans the
// palette directly and serves as the reference. Palettes supplies the palettes and ColoursToTry
// the colours. MakeTables turns each palette into both tables, which the tests then query through
// CellOf and FineCellOf exactly as a search would. One test looks the reference answer up in the
// lists, one walks the layout of each group, and the last runs the kernel over all colours in one
// call.
struct Tables {
  std::unique_ptr<CellCandidates> cells;
  std::unique_ptr<FineCellGroups> fine;
};

Tables MakeTables(const Palette& palette) {
  const SearchPalette planes = MakeSearchPalette(palette);
  Tables tables;
  tables.cells = MakeCellCandidates(planes);
  // The fine cells draw their candidates from the cells, so the cells come first, and without them
  // fine stays null. Callers assert both pointers before use.
  if (tables.cells) tables.fine = MakeFineCellGroups(planes, *tables.cells);
  return tables;
}

// The entries of a fine cell's groups, in order, copies included.
std::vector<int> GroupEntries(const FineCellGroups& fine, int cell) {
  std::vector<int> entries;
  for (int g = 0; g < fine.count[cell]; ++g) {
    // first counts whole groups, not entries, so g steps 16 candidates at a time.
    const CandidateGroup& group = fine.groups[fine.first[cell] + g];
    for (int place = 0; place < kGroupEntries; ++place) {
      entries.push_back(group.index[place]);
    }
  }
  return entries;
}

bool Lists(EntryList list, int entry) {
  // Entries are bytes but the search compares them as int, so an index outside 0 to 255 would
  // match nothing rather than wrap.
  return std::find(list.entries, list.entries + list.count, entry) !=
         list.entries + list.count;
}

// The corners and the middle of every fine cell, which hold the colours
// nearest to the bounds, and random colours.
std::vector<Rgb> ColoursToTry() {
  std::vector<Rgb> colours;
  constexpr int kSide = 1 << kFineCellShift;
  for (int red = 0; red < 256; red += kSide) {
    for (int green = 0; green < 256; green += kSide) {
      for (int blue = 0; blue < 256; blue += kSide) {
        // Bits 2, 1 and 0 of corner pick the low or high end of red, green and blue; 8 stands for
        // the middle. In the fine cell starting at 32, 208, 64, corner 5 (binary 101) gives 47,
        // 208, 79 and corner 8 gives 40, 216, 72. The highest value is 240 + 15 = 255, so the cast
        // loses nothing.
        for (int corner = 0; corner < 9; ++corner) {
          const auto at = [&](int low, int bit) {
            if (corner == 8) return static_cast<std::uint8_t>(low + kSide / 2);
            return static_cast<std::uint8_t>(low +
                                              ((corner >> bit) & 1) * (kSide - 1));
          };
          colours.push_back(Rgb{at(red, 2), at(green, 1), at(blue, 0)});
        }
      }
    }
  }
  // A fixed seed keeps the colours the same from run to run, so a failure can be repeated.
  std::mt19937 random(77);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 20000; ++i) {
    colours.push_back(Rgb{static_cast<std::uint8_t>(byte(random)),
                          static_cast<std::uint8_t>(byte(random)),
                          static_cast<std::uint8_t>(byte(random))});
  }
  return colours;
}

struct PaletteCase {
  const char* name;
  Palette palette;
};

// Each palette strains a different part. With clustered entries no channel exceeds 40, so white is
// at least 3 * 215 = 645 from each of them. With one colour all distances tie: no candidate can be
// dropped, and entry 0 has to win. Both random palettes draw from one generator in turn, so an
// added draw changes the two of them.
std::vector<PaletteCase> Palettes() {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> dark(0, 40);
  Palette uniform;
  Palette clustered;
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    uniform[i] = Rgb{static_cast<std::uint8_t>(byte(random)),
                     static_cast<std::uint8_t>(byte(random)),
                     static_cast<std::uint8_t>(byte(random))};
    clustered[i] = Rgb{static_cast<std::uint8_t>(dark(random)),
                       static_cast<std::uint8_t>(dark(random)),
                       static_cast<std::uint8_t>(dark(random))};
  }
  Palette one_colour;
  one_colour.fill(Rgb{200, 10, 90});
  Palette grey;
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    grey[i] = Rgb{level, level, level};
  }
  return {{"BuiltIn", BuiltinPalette()}, {"Uniform", uniform},
          {"Clustered", clustered},      {"OneColour", one_colour},
          {"Grey", grey}};
}

TEST(CellCandidatesTest, HoldTheNearestEntryOfEveryColourTried) {
  const std::vector<Rgb> colours = ColoursToTry();
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const Tables tables = MakeTables(c.palette);
    ASSERT_TRUE(tables.cells && tables.fine);
    for (const Rgb& colour : colours) {
      const std::uint8_t bgr[3] = {colour.blue, colour.green, colour.red};
      const int nearest =
          FindNearestIndex(c.palette, colour.red, colour.green, colour.blue);
      // Only a colour at 765 from entries 0 to 254 gets this index, and the lists hold none but
      // those entries.
      if (nearest == kLastResortIndex) continue;  // listed nowhere
      SCOPED_TRACE("colour " + std::to_string(colour.red) + ", " +
                   std::to_string(colour.green) + ", " +
                   std::to_string(colour.blue) + ", nearest entry " +
                   std::to_string(nearest));
      // The reference gives the lowest index among ties, so a list holding merely another entry at
      // the same distance fails here.
      ASSERT_TRUE(Lists(tables.cells->Of(CellOf(bgr)), nearest));
      const std::vector<int> fine = GroupEntries(*tables.fine, FineCellOf(bgr));
      ASSERT_NE(std::find(fine.begin(), fine.end(), nearest), fine.end());
    }
  }
}

// In increasing index order, each fine cell's candidates drawn from its
// cell's, and its last group filled up with its last candidate.
TEST(CellCandidatesTest, FineCellGroupsAreInIndexOrderAndFilledWithTheLast) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const Tables tables = MakeTables(c.palette);
    ASSERT_TRUE(tables.cells && tables.fine);
    const SearchPalette planes = MakeSearchPalette(c.palette);
    for (int cell = 0; cell < kFineCells; ++cell) {
      SCOPED_TRACE("fine cell " + std::to_string(cell));
      const std::vector<int> entries = GroupEntries(*tables.fine, cell);
      ASSERT_FALSE(entries.empty());
      // Candidates are distinct, so the first equal neighbours mark the last real candidate and
      // its first copy. With 18 candidates in two groups, last stands at place 17. A cell that
      // fills its groups exactly has no such pair and gives end().
      const auto last = std::adjacent_find(entries.begin(), entries.end());
      ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end()));
      if (last != entries.end()) {
        ASSERT_TRUE(std::all_of(last, entries.end(),
                                [&](int e) { return e == *last; }));
        // The last candidate and its copies take at most 16 places, as when a cell has one
        // candidate. More would mean a whole group of copies, which the kernel would compare for
        // nothing.
        ASSERT_LT(entries.end() - last, kGroupEntries + 1);
      }
      // Undoes FineCellAt: cell 1234 is 4 * 256 + 13 * 16 + 2, so red 4, green 13, blue 2. The
      // pixel built from these is the fine cell's lowest corner, 64, 208, 32, which lies in cell
      // (2 * 8 + 6) * 8 + 1 = 177.
      const int red = cell / (kFineCellsPerAxis * kFineCellsPerAxis);
      const int green = cell / kFineCellsPerAxis % kFineCellsPerAxis;
      const int blue = cell % kFineCellsPerAxis;
      const std::uint8_t bgr[3] = {
          static_cast<std::uint8_t>(blue << kFineCellShift),
          static_cast<std::uint8_t>(green << kFineCellShift),
          static_cast<std::uint8_t>(red << kFineCellShift)};
      ASSERT_EQ(FineCellOf(bgr), cell);
      const EntryList coarse = tables.cells->Of(CellOf(bgr));
      for (int g = 0; g < tables.fine->count[cell]; ++g) {
        const CandidateGroup& group =
            tables.fine->groups[tables.fine->first[cell] + g];
        for (int place = 0; place < kGroupEntries; ++place) {
          const int entry = group.index[place];
          ASSERT_TRUE(Lists(coarse, entry));
          // Copies are checked too: the kernel compares all 16 places without a mask, so a copy
          // must carry its entry's own colour to tie with it and leave the least key unchanged.
          ASSERT_EQ(group.red[place], planes.red[entry]);
          ASSERT_EQ(group.green[place], planes.green[entry]);
          ASSERT_EQ(group.blue[place], planes.blue[entry]);
        }
      }
    }
  }
}

#ifdef SEARCH_HAVE_X86_KERNELS
// The processor's answer, asked in three cpuid instructions, is the
// compiler's own.
TEST(CpuHasAvx2Test, AgreesWithTheCompilersCheck) {
  __builtin_cpu_init();
  EXPECT_EQ(CpuHasAvx2(), __builtin_cpu_supports("avx2") != 0);
}

// The search by fine cells on its own, whatever runs it is given: every
// colour tried, against each palette, gets the plain scan's index. The
// clustered and one-colour palettes leave many colours 255 or more from
// every candidate.
TEST(FineCellKernelTest, Avx2GivesThePlainScansIndexForEveryColourTried) {
  // The kernel uses AVX2 instructions, which a processor without them cannot execute, so this
  // check has to precede the call.
  if (!CpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
  const std::vector<Rgb> colours = ColoursToTry();
  std::vector<std::uint8_t> bgr;
  for (const Rgb& colour : colours) {
    bgr.insert(bgr.end(), {colour.blue, colour.green, colour.red});
  }
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const SearchPalette planes = MakeSearchPalette(c.palette);
    const Tables tables = MakeTables(c.palette);
    ASSERT_TRUE(tables.cells && tables.fine);
    std::vector<std::uint8_t> indexes(colours.size());
    // The 56864 colours make 888 full blocks of 64 and a rest of 32, so both the direct path and
    // the copied last block run. The cells are passed as well because a pixel with no candidate
    // nearer than 255 is searched again there.
    IndexBgrPixelsByFineCellsAvx2(planes, *tables.cells, *tables.fine,
                                  bgr.data(), colours.size(), indexes.data());
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const Rgb& colour = colours[i];
      // Colours whose answer is 255 are not skipped here, since the exact search starts from that
      // index. The int conversions make a failure print numbers instead of characters.
      ASSERT_EQ(int{indexes[i]}, int{FindNearestIndex(c.palette, colour.red,
                                                      colour.green,
                                                      colour.blue)})
          << "colour " << int{colour.red} << ", " << int{colour.green} << ", "
          << int{colour.blue};
    }
  }
}
#endif

}  // namespace

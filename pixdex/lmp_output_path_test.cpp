/*
 * Checks LmpOutputPath against sample paths: the cut goes by length, not at a dot, so "picture"
 * loses "ure" and becomes "pictlmp".
 */
#include "pixdex/lmp_output_path.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(LmpOutputPathTest, ReplacesTheLastThreeCharactersByLmp) {
  const std::pair<const char*, const char*> cases[] = {
      {"wall.tga", "wall.lmp"}, {"WALL.TGA", "WALL.lmp"},
      {"picture", "pictlmp"},   {"dir/x.tga", "dir/x.lmp"},
      {"x.lmp", "x.lmp"},
  };
  for (const auto& [input, output] : cases) {
    EXPECT_EQ(LmpOutputPath(input), output) << input;
  }
}

}  // namespace

/*
 * Derives the output path by overwriting the end of a copy of the input path.
 */
#include "pixdex/lmp_output_path.h"

std::string LmpOutputPath(const std::string& input_path) {
  std::string output_path = input_path;
  output_path.replace(output_path.size() - 3, 3, "lmp");
  return output_path;
}

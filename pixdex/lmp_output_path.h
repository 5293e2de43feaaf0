// Where pixdex saves the LMP picture it makes of a TGA picture.
#ifndef PIXDEX_LMP_OUTPUT_PATH_H_
#define PIXDEX_LMP_OUTPUT_PATH_H_

#include <string>

// The input path with its last three characters replaced by "lmp":
// wall.tga becomes wall.lmp, picture becomes pictlmp. The input path has at
// least three characters.
std::string LmpOutputPath(const std::string& input_path);

#endif  // PIXDEX_LMP_OUTPUT_PATH_H_

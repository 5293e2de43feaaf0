// The README's commands, as the tests run them where they are written.
#ifndef TESTS_README_BLOCKS_H_
#define TESTS_README_BLOCKS_H_

#include <fstream>
#include <map>
#include <string>
#include <vector>

// Each block follows a line "<!-- NAME -->" (say "export command:
// imagemagick") and is fenced on its own: its lines up to the closing fence.
inline std::map<std::string, std::vector<std::string>> ReadmeBlocks() {
  std::ifstream stream(SUITE_README);
  std::map<std::string, std::vector<std::string>> blocks;
  const std::string marker = "<!-- ";
  std::string line;
  while (std::getline(stream, line)) {
    if (line.rfind(marker, 0) != 0 || line.find(" -->") == std::string::npos) {
      continue;
    }
    const std::string name =
        line.substr(marker.size(), line.find(" -->") - marker.size());
    std::string fence;
    if (!std::getline(stream, fence) || fence.rfind("```", 0) != 0) continue;
    std::vector<std::string>& block = blocks[name];
    while (std::getline(stream, line) && line.rfind("```", 0) != 0) {
      block.push_back(line);
    }
  }
  return blocks;
}

#endif  // TESTS_README_BLOCKS_H_

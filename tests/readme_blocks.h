// The README's commands, as the tests run them where they are written.
#ifndef TESTS_README_BLOCKS_H_
#define TESTS_README_BLOCKS_H_

#include <fstream>
#include <map>
#include <string>
#include <vector>

// Each block follows a line "<!-- NAME -->" (say "export command:
// imagemagick") and is fenced on its own: its lines up to the closing fence.
// A block inside a list item is indented as the marker is; its lines are
// given without that indent.
inline std::map<std::string, std::vector<std::string>> ReadmeBlocks() {
  std::ifstream stream(SUITE_README);
  std::map<std::string, std::vector<std::string>> blocks;
  const std::string marker = "<!-- ";
  std::string line;
  while (std::getline(stream, line)) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos ||
        line.compare(indent, marker.size(), marker) != 0 ||
        line.find(" -->") == std::string::npos) {
      continue;
    }
    const std::string name = line.substr(
        indent + marker.size(), line.find(" -->") - indent - marker.size());
    const std::string margin(indent, ' ');
    const std::string fence_start = margin + "```";
    std::string fence;
    if (!std::getline(stream, fence) || fence.rfind(fence_start, 0) != 0) {
      continue;
    }
    std::vector<std::string>& block = blocks[name];
    while (std::getline(stream, line) && line.rfind(fence_start, 0) != 0) {
      block.push_back(line.rfind(margin, 0) == 0 ? line.substr(indent) : line);
    }
  }
  return blocks;
}

#endif  // TESTS_README_BLOCKS_H_

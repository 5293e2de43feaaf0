#include "files/input_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/scratch_directory.h"

namespace {

TEST(InputFileTest, RefusesAMissingPathAndADirectory) {
  ScratchDir dir;
  dir.MakeDirectory("folder");
  EXPECT_FALSE(InputFile::Open(dir.PathOf("missing").c_str()));
  EXPECT_FALSE(InputFile::Open(dir.PathOf("folder").c_str()));
}

TEST(InputFileTest, KnowsTheSizeOfARegularFile) {
  ScratchDir dir;
  dir.Write("empty", "");
  dir.Write("ten", "0123456789");
  std::optional<InputFile> empty = InputFile::Open(dir.PathOf("empty").c_str());
  std::optional<InputFile> ten = InputFile::Open(dir.PathOf("ten").c_str());
  ASSERT_TRUE(empty);
  ASSERT_TRUE(ten);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(ten->size(), 10u);
}

struct ReadCase {
  std::uint64_t offset;
  std::uint64_t count;
  bool read;
  std::string bytes;  // what the buffer holds afterwards, when read
};

TEST(InputFileTest, ReadsExactlyTheBytesAskedForOrFails) {
  const ReadCase cases[] = {
      {0, 10, true, "0123456789"},  // the whole file
      {3, 4, true, "3456"},
      {6, 4, true, "6789"},  // up to the last byte
      {7, 4, false, ""},     // one byte past the end
      {10, 0, true, ""},     // nothing, at the end
      {11, 0, false, ""},    // nothing, but past the end
      {20, 1, false, ""},    // wholly past the end
  };
  ScratchDir dir;
  dir.Write("ten", "0123456789");
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", count "
                                    << c.count);
    std::optional<InputFile> file = InputFile::Open(dir.PathOf("ten").c_str());
    ASSERT_TRUE(file);
    std::string buffer(16, '\0');
    ASSERT_EQ(file->ReadAt(c.offset, &buffer[0], c.count), c.read);
    if (c.read) {
      EXPECT_EQ(buffer.substr(0, c.count), c.bytes);
    }
  }
}

}  // namespace

// The user page's table of image formats (docs/halcon-interface.md, "Image
// formats") against the built module: every colour space the page or the
// module names, opened at every bit depth a simulated camera can offer, is
// refused exactly when the page has no row for it, and otherwise grabs the
// number of images and the bits a pixel the page's row gives. The table is
// read from the page itself, so that the page and the module cannot part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "halcon/HostErrors.h"

namespace {

using halcon::Image;
using halcon::Value;

constexpr const char *kHeading = "### Image formats";
constexpr const char *kTableHeader = "| ColorSpace | BitsPerChannel | images a grab | bits a pixel |";

// Info query codes of the value lists the module offers for the open.
constexpr int32_t kBitsPerChannelQuery = 9;
constexpr int32_t kColorSpaceQuery = 10;

// A colour camera that offers every bit depth the simulator can give it.
constexpr const char *kCameraConfig = R"({"cameras": [{"friendly_name": "Formats", "width": 64, "height": 32,
  "mono": false, "bit_depths": [8, 10, 12, 14, 16], "fps": 1000}]})";
constexpr int64_t kCameraBitDepths[] = {8, 10, 12, 14, 16};

struct FormatRow {
  std::vector<std::string> color_spaces;
  std::vector<int64_t> bits;
  int images = 0;
  int bits_per_pixel = 0;
};

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Cells(const std::string &line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line.substr(1));  // past the leading '|'
  while (std::getline(in, cell, '|')) {
    const size_t first = cell.find_first_not_of(' ');
    const size_t last = cell.find_last_not_of(' ');
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return cells;
}

std::vector<std::string> Matches(const std::string &text, const std::regex &pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

// The rows of the page's table; fails the test when the page has no such table.
std::vector<FormatRow> PageRows() {
  const std::string page = ReadFile(tbtest::SourceDir() + "/docs/halcon-interface.md");
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line) && line != kHeading) {
  }
  EXPECT_EQ(line, kHeading) << "the page has no \"" << kHeading << "\" section";
  while (std::getline(lines, line) && line.rfind('|', 0) != 0) {
  }
  EXPECT_EQ(line, kTableHeader) << "the section's table has other columns";
  std::getline(lines, line);  // the rule under the header
  std::vector<FormatRow> rows;
  const std::regex quoted("'([^']+)'");
  const std::regex number("([0-9]+)");
  while (std::getline(lines, line) && line.rfind('|', 0) == 0) {
    const std::vector<std::string> cells = Cells(line);
    EXPECT_EQ(cells.size(), 4u) << line;
    if (cells.size() != 4) continue;
    FormatRow row;
    row.color_spaces = Matches(cells[0], quoted);
    for (const std::string &bits : Matches(cells[1], number)) row.bits.push_back(std::stoll(bits));
    row.images = std::atoi(cells[2].c_str());
    row.bits_per_pixel = std::atoi(cells[3].c_str());
    EXPECT_FALSE(row.color_spaces.empty() || row.bits.empty() || row.images == 0 || row.bits_per_pixel == 0)
        << "unreadable row: " << line;
    rows.push_back(row);
  }
  EXPECT_FALSE(rows.empty()) << "the image formats table has no rows";
  return rows;
}

bool SameIgnoringCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The page's row for a colour space and bit depth, or null when it lists none.
const FormatRow *RowFor(const std::vector<FormatRow> &rows, const std::string &color_space, int64_t bits) {
  for (const FormatRow &row : rows) {
    const bool space = std::any_of(row.color_spaces.begin(), row.color_spaces.end(),
                                   [&](const std::string &name) { return SameIgnoringCase(name, color_space); });
    if (space && std::find(row.bits.begin(), row.bits.end(), bits) != row.bits.end()) return &row;
  }
  return nullptr;
}

std::string Lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class ImageFormatsPage : public tbtest::ModuleTest {
 protected:
  void SetUp() override {
    tbtest::ModuleTest::SetUp();
    ASSERT_EQ(TbSimLoadConfigText(kCameraConfig), 0) << TbSimLastError();
  }

  // The values of one of the module's value-list queries.
  std::vector<Value> InfoValues(int32_t query) {
    std::string text;
    std::vector<Value> values;
    EXPECT_EQ(module_->Info(query, &text, &values), tb::kOk) << "query " << query;
    return values;
  }
};

TEST_F(ImageFormatsPage, TableMatchesWhatEachColourSpaceAndBitDepthDelivers) {
  const std::vector<FormatRow> rows = PageRows();
  ASSERT_FALSE(rows.empty());

  // Every colour space the page or the module names, at every depth the page,
  // the module or the camera names.
  std::vector<std::string> color_spaces;
  std::set<int64_t> depths(std::begin(kCameraBitDepths), std::end(kCameraBitDepths));
  auto add_space = [&](const std::string &name) {
    if (std::none_of(color_spaces.begin(), color_spaces.end(),
                     [&](const std::string &known) { return SameIgnoringCase(known, name); }))
      color_spaces.push_back(name);
  };
  for (const FormatRow &row : rows) {
    for (const std::string &name : row.color_spaces) add_space(name);
    depths.insert(row.bits.begin(), row.bits.end());
  }
  for (const Value &value : InfoValues(kColorSpaceQuery)) add_space(value.s);
  for (const Value &value : InfoValues(kBitsPerChannelQuery)) depths.insert(value.l);

  for (const std::string &color_space : color_spaces) {
    for (const int64_t bits : depths) {
      const FormatRow *row = RowFor(rows, color_space, bits);
      // The colour space as the page writes it, and in lower case: both are one colour space.
      for (const std::string &written : {color_space, Lower(color_space)}) {
        SCOPED_TRACE(written + " at " + std::to_string(bits) + " bits");
        halcon::OpenOptions options;
        options.device = "Formats";
        options.color_space = written;
        options.bits_per_channel = static_cast<int32_t>(bits);
        Herror status = 0;
        std::unique_ptr<halcon::Handle> handle;
        {
          tbtest::StderrCapture quiet;  // a refused open shows its message box here
          handle = module_->Open(options, &status);
        }
        if (!row) {
          EXPECT_FALSE(handle) << "the page lists no such format, but the open succeeded";
          EXPECT_EQ(status, tb::kErrValueNotSupported);
          continue;
        }
        ASSERT_TRUE(handle) << "the page lists this format, but the open failed with " << status;
        std::vector<Image> images;
        ASSERT_EQ(handle->Grab(&images), tb::kOk);
        ASSERT_EQ(images.size(), static_cast<size_t>(row->images));
        for (const Image &image : images) {
          const int bits_per_pixel = image.kind == UINT2_IMAGE ? 16 : image.kind == BYTE_IMAGE ? 8 : 0;
          EXPECT_EQ(bits_per_pixel, row->bits_per_pixel) << "image kind " << image.kind;
          if (image.kind == UINT2_IMAGE) {
            EXPECT_EQ(image.num_bits, 16);
          }
          EXPECT_EQ(image.bytes.size(), size_t(image.width) * size_t(image.height) * size_t(bits_per_pixel / 8));
        }
      }
    }
  }
}

}  // namespace

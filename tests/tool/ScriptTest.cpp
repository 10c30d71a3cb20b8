// Script lines split into tokens.
#include <gtest/gtest.h>

#include <ostream>

#include "tbacq/Progress.h"
#include "tbacq/Script.h"
#include "tbacq/ToolError.h"

namespace {

// One row of the table: a script line and the tokens it must give. The quoted flag is part of the
// expectation because quotes make a value a string: "90" and 90 have the same text but are
// different values to a set command.
struct TokenCase {
  const char *line;
  std::vector<std::pair<std::string, bool>> tokens;  // text, quoted
};

// ctest shows each case by its script line.
void PrintTo(const TokenCase &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

class ToolTokenizeCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ToolTokenizeCases, SplitsAtBlanksAndKeepsQuotedTextTogether) {
  const TokenCase &c = GetParam();
  const std::vector<tbacq::ScriptToken> tokens = tbacq::TokenizeScriptLine(c.line);
  // This has to be an ASSERT: the loop uses the index of the actual tokens on the expected ones,
  // and a longer result would read past their end.
  ASSERT_EQ(tokens.size(), c.tokens.size()) << c.line;
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].text, c.tokens[i].first) << c.line;
    EXPECT_EQ(tokens[i].quoted, c.tokens[i].second) << c.line;
  }
}

// The less obvious rows: a trailing carriage return counts as a blank, so CRLF scripts work;
// quotes may begin inside a token, so device="My Cam" stays one token and is marked quoted; a #
// within quotes starts no comment; and "" gives an empty token instead of vanishing.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolTokenizeCases,
    ::testing::Values(TokenCase{"", {}}, TokenCase{"   # only a comment", {}},
                      TokenCase{"set shutter 5000", {{"set", false}, {"shutter", false}, {"5000", false}}},
                      TokenCase{"\tget  gain\r", {{"get", false}, {"gain", false}}},
                      TokenCase{"set rotate \"90\"", {{"set", false}, {"rotate", false}, {"90", true}}},
                      TokenCase{"open device=\"My Cam\" # the second one", {{"open", false}, {"device=My Cam", true}}},
                      TokenCase{"echo \"a \\\"b\\\" \\\\ c\"", {{"echo", false}, {"a \"b\" \\ c", true}}},
                      TokenCase{"echo \"#not a comment\"", {{"echo", false}, {"#not a comment", true}}},
                      TokenCase{"echo \"\"", {{"echo", false}, {"", true}}}));

TEST(ToolTokenizeScriptLine, RefusesAnUnterminatedQuote) {
  EXPECT_THROW(tbacq::TokenizeScriptLine("set device \"half"), tbacq::ToolError);
}

TEST(ToolProgress, WritesAFewPlainLinesWhenNotATerminal) {
  // The C library deletes a tmpfile when it is closed, so the test has no file to clean up.
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  tbacq::Progress progress(95, false, stream);
  // 95 updates must shrink to at most 11 lines, so most updates print nothing when the output is
  // not a terminal.
  for (uint64_t done = 1; done <= 95; ++done) progress.Update(done, 25.0);
  progress.Finish();
  // C requires a repositioning call between writing to a stream and reading from it, and the
  // reading has to start at the beginning.
  std::rewind(stream);
  std::vector<std::string> lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, stream)) lines.emplace_back(buffer);
  std::fclose(stream);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 11u);
  // The last line must be the completed count, so Finish may not leave the output at an earlier
  // step or add a line of its own after it.
  EXPECT_EQ(lines.back(), "grabbed 95/95  25.0 fps\n");
  for (const std::string &line : lines) EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST(ToolProgress, RedrawsOneLineOnATerminal) {
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  tbacq::Progress progress(4, true, stream);
  for (uint64_t done = 1; done <= 4; ++done) progress.Update(done, 10.0);
  progress.Finish();
  std::rewind(stream);
  std::string text;
  // The character is held in an int because EOF lies outside the range of unsigned char; a char
  // could confuse it with a data byte.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);
  // Four updates give four carriage returns, each redrawing the same line, and a single newline
  // ends it. A second newline would leave stale bars on the screen.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
  EXPECT_NE(text.find("[##############################] 4/4  10.0 fps"), std::string::npos) << text;
}

}  // namespace

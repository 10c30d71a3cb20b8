// The expected catalogue, read from the one golden file: the parameter
// reference docs/parameters.md, which `tbacq params --markdown` generates from
// the module's answers and a tool test keeps current. Each table row gives a
// parameter's type, access, description and value list or range; from them
// come the expected answers of every "_description", "_values" and "_range"
// query, the queries no table answers, and the name lists in host order.
//
// The reference shows texts in UTF-8; the module answers the description of
// resolution_mod in the GBK code page, so the one non-ASCII character the
// reference holds, the full-width comma, is turned back into its GBK bytes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AnswerRecords.h"
#include "TestSupport.h"

namespace paramstest {

struct CatalogueCase {
  std::string query;
  std::vector<std::string> answer;  // rendered as in AnswerRecords.h
};

struct ReferenceRow {
  std::string name, type, access, description, allowed;
};

struct ParameterReference {
  std::vector<ReferenceRow> rows;  // in the order of the parameter list
  std::vector<CatalogueCase> descriptions, values, ranges;
  std::vector<std::string> unanswered;                    // NAME_suffix queries the reference leaves empty
  std::vector<std::string> names, read_only, write_only;  // write_only in reference order
  std::string error;                                      // why the reference could not be read
};

namespace reference_detail {

// The cells of one table row, "\|" read as "|".
inline std::vector<std::string> Cells(const std::string &line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (line[i] == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  cells.push_back(cell);
  // "| a | b |": an empty piece before the first bar and after the last.
  if (cells.size() < 2) return {};
  std::vector<std::string> inner(cells.begin() + 1, cells.end() - 1);
  for (std::string &text : inner) {
    if (text.size() < 2 || text.front() != ' ' || text.back() != ' ') return {};
    text = text.substr(1, text.size() - 2);
  }
  return inner;
}

inline std::vector<std::string> Split(const std::string &text, const std::string &separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A reference text as the module's bytes; false when it holds a character
// whose module form is not known here.
inline bool ModuleBytes(const std::string &utf8, std::string *bytes) {
  const std::string full_width_comma_utf8 = "\xEF\xBC\x8C";
  const std::string full_width_comma_gbk = "\xA3\xAC";
  bytes->clear();
  for (size_t i = 0; i < utf8.size();) {
    if (utf8.compare(i, full_width_comma_utf8.size(), full_width_comma_utf8) == 0) {
      *bytes += full_width_comma_gbk;
      i += full_width_comma_utf8.size();
    } else if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
      return false;
    } else {
      *bytes += utf8[i++];
    }
  }
  return true;
}

inline std::string Record(const std::string &type, const std::string &text) {
  if (type == "integer") return "i:" + text;
  if (type == "real") return Normalise("r:" + text);
  return "s:" + text;
}

// "MIN .. MAX, step STEP, default DEFAULT" as four records; empty when the text is no range.
inline std::vector<std::string> Range(const std::string &type, const std::string &allowed) {
  const std::vector<std::string> bounds = Split(allowed, " .. ");
  if (bounds.size() != 2) return {};
  const std::vector<std::string> rest = Split(bounds[1], ", ");
  if (rest.size() != 3 || rest[1].compare(0, 5, "step ") != 0 || rest[2].compare(0, 8, "default ") != 0) return {};
  return {Record(type, bounds[0]), Record(type, rest[0]), Record(type, rest[1].substr(5)),
          Record(type, rest[2].substr(8))};
}

inline ParameterReference Read() {
  ParameterReference reference;
  const std::string path = tbtest::SourceDir() + "/docs/parameters.md";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reference.error = "cannot read " + path;
    return reference;
  }
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 3, "| `") != 0) continue;
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() != 5 || cells[0].size() < 3 || cells[0].front() != '`' || cells[0].back() != '`') {
      reference.error = "malformed row: " + line;
      return reference;
    }
    ReferenceRow row{cells[0].substr(1, cells[0].size() - 2), cells[1], cells[2], {}, cells[4]};
    if (!ModuleBytes(cells[3], &row.description)) {
      reference.error = "a description character without a known module form: " + line;
      return reference;
    }
    reference.rows.push_back(row);
    reference.names.push_back(row.name);
    if (row.access == "read-only") reference.read_only.push_back(row.name);
    if (row.access == "write-only") reference.write_only.push_back(row.name);

    if (!row.description.empty())
      reference.descriptions.push_back({row.name + "_description", {"s:" + row.description}});
    else
      reference.unanswered.push_back(row.name + "_description");

    const std::vector<std::string> range = Range(row.type, row.allowed);
    if (!range.empty())
      reference.ranges.push_back({row.name + "_range", range});
    else
      reference.unanswered.push_back(row.name + "_range");

    if (range.empty() && !row.allowed.empty()) {
      CatalogueCase values{row.name + "_values", {}};
      for (const std::string &text : Split(row.allowed, ", ")) values.answer.push_back(Record(row.type, text));
      reference.values.push_back(values);
    } else {
      reference.unanswered.push_back(row.name + "_values");
    }
  }
  if (reference.rows.empty()) reference.error = "no parameter rows in " + path;
  return reference;
}

}  // namespace reference_detail

// The reference, read once; a test that uses it fails when it cannot be read.
inline const ParameterReference &Reference() {
  static const ParameterReference reference = reference_detail::Read();
  EXPECT_EQ(reference.error, "");
  return reference;
}

// The host's own parameter with catalogue entries: not in the reference, which
// lists the interface's parameters only.
inline const std::vector<CatalogueCase> kHostParameterCases = {
    {"bits_per_channel_description", {"s:Specifies the desired bits per channel in the HALCON image"}},
    {"bits_per_channel_values", {"i:8", "i:10", "i:12"}},
};

// The write-only list in the order the host receives it (the reference lists
// the same names in parameter order).
inline const std::vector<std::string> kWriteOnlyListOrder = {"camera_play", "camera_pause", "show_camera_settings",
                                                             "software_trig"};

// Further queries no catalogue table answers: the host parameter's range,
// suffixes in other cases (the suffix test is case-sensitive), and malformed
// names.
inline const std::vector<const char *> kFurtherUnansweredQueries = {
    "bits_per_channel_range",
    "shutter_RANGE",
    "shutter_Range",
    "rotate_VALUES",
    "gain_DESCRIPTION",
    "_range",
    "_values",
    "_description",
    "range",
    "shutter",
    "shutter_range ",
    " shutter_range",
    "shutter_range_range",
    "shutterrange",
    "no_such_parameter_description",
    "",
};

}  // namespace paramstest

// Sessions from a file: one command a line, for reproducible sessions and bug
// reports.
//
//   # comment
//   open device=default color_space=BGR24      open keys as for "grab"
//   set shutter 5000                           or: set shutter=5000 gain=2.0
//   set rotate "90"                            quotes make a value a string
//   set --string rotate 90                     or force a type (--int, --real)
//   get shutter gain
//   grab 10 out/ [every=K] [async] [timeout=MS]
//   info [QUERY...]   list   params   echo TEXT
//   close
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tbacq {

class Session;

struct ScriptToken {
  std::string text;     // quotes removed
  bool quoted = false;  // some part of it was in double quotes
};

// Splits one line into tokens at blanks; double quotes group blanks and \" or
// \\ escape inside them. A '#' outside quotes starts a comment. Throws
// ToolError (usage) for an unterminated quote.
std::vector<ScriptToken> TokenizeScriptLine(const std::string &line);

// Runs a script; stops at the first failing line with ToolError naming the
// source and line ("script FILE:LINE: ..."). Returns the number of commands run.
size_t RunScriptLines(Session &session, std::istream &in, const std::string &source, std::ostream &out);

}  // namespace tbacq

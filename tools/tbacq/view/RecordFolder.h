// Where a recording the page asks for goes. The page names a folder, and that
// name is only ever taken as a folder below the view's recordings folder,
// which the person who started tbacq chose (--recordings) or tbacq decided
// (tbacq-recordings in the folder it was started in). Whatever a request
// sends, it cannot name another place on disk: no absolute path, drive,
// "..", ".", hidden name, backslash, colon, control character or device name
// of Windows (CON, NUL, COM1, ...), and no folder that is reached through a
// link.
//
// A name is 1 to 8 parts separated by '/', each 1 to 64 of the characters
// A-Z a-z 0-9 _ - . and blank, starting with a letter, a digit or '_' and
// ending with neither '.' nor a blank (Windows drops those); 200 bytes at
// most in all. "line-a", "2027-01-05/shift 2" and "lot_17.run3" are names.
#pragma once

#include <string>

namespace tbacq {

constexpr const char *kDefaultRecordingsFolder = "tbacq-recordings";

struct RecordFolder {
  std::string name;  // as the page sent it
  std::string path;  // the recordings folder and the name's parts
};

// Checks `name` as above, and that no part of the path below `root` that
// exists already is a link or lies outside `root` once links are resolved
// (a link made by someone else could lead out of it). Throws ApiError (400)
// with the reason. `root` is absolute.
RecordFolder ResolveRecordFolder(const std::string &root, const std::string &name);

}  // namespace tbacq

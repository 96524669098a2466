#pragma once
// Writing a report file into the folder reports go to. The file is written
// whole under a temporary name and then given its own, so a report is there
// completely or not at all; a symbolic link is never followed on the way:
// neither the temporary file nor the rename that gives the report its name
// goes through one, so nothing outside the folder is ever written.
#include <string>

namespace reports {

enum class ReportWrite {
    Written,
    NameRefused,  // the file system takes no such name (too long, not valid there)
    NotAFile,     // the name is taken by a link, a folder or anything but a plain file
    Failed,       // the folder cannot be written (see the errno given back)
};

// Writes `bytes` as `folder`/`name`, replacing a plain file of that name
// (its mode is kept). `name` holds no "/". On Failed, `error` is the errno.
ReportWrite WriteReportFile(const std::string& folder, const std::string& name, const std::string& bytes, int* error);

// `fileName` is one of the files the program keeps or ships in its folder,
// or in the user's folder of an installed copy: the program, its library and
// keeper, the settings file, the help text, the sound and the installed
// mark. Letter case is not told apart, as a folder on a memory stick's file
// system would not.
bool IsProgramsOwnFile(const std::string& fileName);

}  // namespace reports

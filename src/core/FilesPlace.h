#pragma once
// Where a run keeps the files it writes: the settings file (which holds the
// password) and the reports. A copy kept in a folder of its own, which its
// user can write, keeps them beside itself. An installed copy (a folder the
// user cannot write, or one marked as installed) keeps them in the user's
// own configuration folder, $XDG_CONFIG_HOME/ktvr, so that every user has a
// password of their own; the first start copies the settings file the
// program ships with there.
//
// Plain C++ without Qt: the program's entry decides this once, before the
// lock keeper starts and before Qt is loaded, and hands the answer to both.
#include <string>

namespace core {

// The settings file's name, in the program's folder and in the user's.
inline constexpr const char* kSettingsName = "ktvr.ini";
// A file in the program's folder that says the copy is installed: its files
// go to the user's folder even when the program's folder could be written
// (by root).
inline constexpr const char* kInstalledMark = "ktvr.installed";
// The user's folder, under the configuration folder.
inline constexpr const char* kUserFolderName = "ktvr";

struct FilesPlace {
    std::string folder;        // where the settings file and the reports are
    std::string settingsFile;  // folder/ktvr.ini
    bool perUser = false;      // the user's configuration folder, not the program's
    std::string problem;       // what went wrong preparing it, for the terminal; empty when nothing did
};

// This user may write into `folder`: the system allows it (a read-only
// file system or an access list can refuse it) and the folder's own mode
// grants it to this user, root included.
bool FolderWritable(const std::string& folder);

// The user's configuration folder as the environment gives it: an absolute
// XDG_CONFIG_HOME, else HOME/.config. Empty when neither is usable.
std::string ConfigHome(const char* xdgConfigHome, const char* home);

// Decides where the files of a program in `programFolder` live and, for the
// user's folder, makes it ready: the folder (0700) and, when missing, the
// settings file copied from the program's (0600). `configHome` is
// ConfigHome()'s answer.
FilesPlace ChooseFilesPlace(const std::string& programFolder, const std::string& configHome);

// The same with this process's environment (and the password database's
// home when HOME is not set).
FilesPlace FilesPlaceForThisRun(const std::string& programFolder);

// Copies `shipped` to `folder`/ktvr.ini, mode 0600, unless that name is
// already taken by anything at all: a file there is the user's and is never
// replaced, and a link there is never followed. The copy is whole or absent:
// written under a temporary name, flushed, then given its name. False with
// `problem` set when it could not be made; true when made or already there.
bool CopyShippedSettings(const std::string& shipped, const std::string& folder, std::string* problem);

}  // namespace core

#pragma once
// What the start-up needs to know before Qt is loaded, in plain C++: which
// display this is, whether the machine was started in a rescue mode, and
// where the running copy's claim lies. The session service answers the same
// questions through these, so both always agree.
#include <cstdint>
#include <string>

namespace platform {

// [host]:display[.screen] with the screen dropped and the local host's
// spellings made one: every screen of a display is the one display.
std::string NormalisedDisplayName(const std::string& display);

// 1 for a rescue or single-user start on the kernel's command line, else 0.
int BootModeOf(const std::string& kernelCommandLine);

// The claim file of the running copy, in the user's runtime folder.
std::string ClaimFileIn(const std::string& runtimeFolder, unsigned uid, const std::string& display);

// Before Qt: another copy holds the claim. False when that cannot be told
// (no runtime folder in the environment).
bool ClaimHeldElsewhere();

// Before Qt: the kernel's command line asks for a rescue start.
bool RescueStart();

// The files a lock may need open at once, the program's and its keeper's
// each: X connections, the keeper's socket, fonts, plugins, sound, reports.
// A locked program holds about 16; the rest is room for its start and its
// windows. Below this a lock could be left half built (a countdown that
// never ends, a box with no text).
inline constexpr std::uint64_t kLockDescriptors = 64;

// Why a process allowed `limit` open files at most cannot lock, for the
// terminal; empty when it can.
std::string DescriptorShortfall(std::uint64_t limit);

}  // namespace platform

#pragma once
// The screen the keeper draws on its own, as a model like the program's: the
// lock screen's look (its background, its four bands, its title), so that
// the owner meets the same lock whoever holds it, with the keeper's own
// words. Two kinds: held for a program on its way to its lock screen (keys go
// nowhere meanwhile, so none are asked for), and the keeper's own password
// entry, whose background takes a shade as characters are typed and red on
// a wrong password, and whose field shows one mark a character typed.
#include <cstddef>

#include "lockengine/screen/ScreenModel.h"

namespace keeper::screen {

// The background of the keeper's screens.
enum class Shade { Calm, Typing, TypingToo, Wrong };

// The keeper holds the lock for a program on its way back.
lockengine::screen::ScreenModel HeldScreen();
// The keeper's own password entry, `typed` characters typed so far.
lockengine::screen::ScreenModel EntryScreen(Shade shade, std::size_t typed);

// The words of the keeper's own entry, and of its screen while held.
inline constexpr char kEntryWords[] = "KTVR: the system is locked. Type your password and press Enter.";
inline constexpr char kHeldWords[] =
    "Your system is now locked. Please enter your password to reactivate the computer.";

}  // namespace keeper::screen

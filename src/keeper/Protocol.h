#pragma once
// What the program and its lock keeper say to each other over the socket pair
// the keeper inherits (SOCK_SEQPACKET: one message per packet, and the end of
// either side is seen at once as the end of the stream). Messages are short
// lines of text; numbers are decimal.
//
// program -> keeper
//   "cover BASE MASK"   map the cover over the whole screen, under the
//                       program's windows: those whose X resource id has the
//                       program's connection BASE under MASK; sent only once
//                       the program holds keyboard and pointer
//   "hold"              hold keyboard and pointer until handover, and cover
//                       once both are held (not before: another client
//                       holding one would still get the keys)
//   "handover"          the program is about to grab: let go of any grab
//                       and of the cover (but for a lock the keeper keeps
//                       for a program it started again), then answer
//                       "released"
//   "locked GRAB"       the program holds the grabs, made on its window GRAB;
//                       with it goes a copy of the program's X connection
//                       (SCM_RIGHTS), which keeps the program's grabs and
//                       windows in force should the program die, until the
//                       keeper has taken them over
//   "unlocked"          the lock is over: the cover goes, the copy of the
//                       connection is closed; answered with "done"
//   "refused"           from a program the keeper started again into its
//                       lock screen: it cannot lock (its stored password
//                       cannot be read, the grabs are refused, ...) and ends;
//                       the keeper keeps the lock and takes the password
// keeper -> program
//   "hello COVER GRAB"  the keeper is ready; COVER is its cover window, GRAB
//                       the window its own grabs are made on
//
// A grab ends the moment its window is unmapped. Whoever takes the grabs
// over (the program from the keeper, or the keeper from a program that died)
// holds the X server, unmaps the other's grab window and grabs, then lets the
// server go: no other client is served while nobody holds them.
//   "released", "done"  as above
#include <cstddef>

namespace keeper {

inline constexpr std::size_t kMaxMessage = 128;

// The environment variable that hands a socket to a program started by the
// keeper, and the switch that starts it straight into its lock screen.
inline constexpr char kSocketVariable[] = "KTVR_KEEPER_FD";
inline constexpr char kLockedSwitch[] = "--locked";

// The keeper's executable, beside the program.
inline constexpr char kKeeperName[] = "ktvr-keeper";

}  // namespace keeper

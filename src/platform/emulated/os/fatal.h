// How the emulated PC stops when it cannot go on: a fault of the program that uses it
// (a bug: it aborts, so a debugger or a core shows where), or a host that refuses what the
// PC needs, such as its memory (no bug: it exits with a status of its own and a message).
#pragma once

namespace rig::os {

// The exit status of a program whose host refused the emulated PC what it needs (EX_OSERR).
inline constexpr int HOST_REFUSED_STATUS = 71;

[[noreturn]] void fatal(const char* what);
[[noreturn]] void host_refused(const char* what);

}  // namespace rig::os

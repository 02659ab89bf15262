// TASKMGR [ID]: a task manager of our own. It hooks the multiplex interrupt at the
// hexadecimal id given (C0h when none; 80h to FFh), passes every other id on to the
// handler before it, and stays resident. At its id it answers:
//   00h  installation check: AL = FFh, BX CX DX = 5354h 4D4Bh 5247h ("TSKMGR")
//   10h  DX:AX = the far address of its data: a word counting the waits it has done,
//        then a word with the ticks of the last wait
//   02h  waits DX ticks by the BIOS clock (at most 32767), then returns
// Other functions at its id are answered with nothing changed. It refuses (status 1) an
// id outside 80h-FFh or one where something is installed already.
#pragma once

#include <cstdint>

namespace rig::tools {

// The program's main, apart from its entry so that a test can run it in the emulated PC.
int16_t task_manager(int16_t argc, char** argv);

// Function 02h: waits `ticks` (DX) by the BIOS clock, at most 32767, and counts the wait
// in its data. Apart from the handler so that a test can run it under a clock of its own.
void task_manager_wait(uint16_t ticks);

}  // namespace rig::tools

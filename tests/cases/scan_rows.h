// The near scan's table (scan_cases.cpp), row by row over any routine of the scan's kind:
// the hosted tests run it over each form the emulated PC has.
#pragma once

#include <cstdint>

#include "cases/case.h"

namespace rig::test {

using ScanRoutine = uint16_t (*)(const char* bytes, uint16_t count, char a, char b, char c);

extern const Suite scan_suite;  // over the platform's own scan

void run_scan_row(uint16_t index, ScanRoutine routine, Check& check);

}  // namespace rig::test

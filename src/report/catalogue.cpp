#include "rig/report/catalogue.h"

namespace rig {

// set_display_name lowers every letter after the first, so the line shows Dunarig.
const char product_word[] = "DunaRig";

const char* const module_names[MODULE_ROWS] = {
    "RigBEGIN", "PARAMS.RIG", "RigXMEM",  "RigJOBS",  "RigLINK",
    "RigPORT",  "RigPROXY",   "RigROUTE", "RigGUARD", "RigPRTQ",
    "RigSHOW",  "RigDISKS",   "OFFER",    "MAP",      "NICK",
    "INSTL",    "RigCARD",    "RigLINE",  "LOCKUP",   "ATTACH",
    "RigWIRE",  "",
};

// Row 41 must stay the fallback text, as report_command uses it for a missing or out-of-range
// number. Arguments 2 and 5 give RigXMEM and the DOS version text.
const char* const message_texts[MESSAGE_ROWS] = {
    "Successful",
    "Could not get/set computer name",
    "Computer name already set",
    "Unable to load",
    "Command not found",
    "DOS version must be 3.10 or higher",
    "Device driver not loaded",
    "Set more than once",
    "Invalid number of arguments",
    "Invalid argument",
    "Computer has no name",
    "Command not specified",
    "No AGENTS specified, Security Not Valid",
    "Name Table Full",
    "Node Number out of range",
    "Number of AGENTS out of range",
    "Network type undefined",
    "Printer LPT[n] is out of range",
    "Unable to locate file",
    "Line too long",
    "Last line lost",
    "Can't open",
    "Seek error",
    "Incorrect version",
    "Untested DOS version",
    "Network already loaded",
    "Resident module not found",
    "Multiplex handlers exhausted",
    "Network adaptor not found",
    "Network layer not loaded",
    "Data-Link layer not loaded",
    "Server software not loaded",
    "Redirector not loaded",
    "Spool Queue manager not loaded",
    "Tasker not loaded",
    "Printer Error",
    "Low Memory Warning",
    "Insufficient Memory",
    "Invalid Lastdrive",
    "No Help Available",
    "Print Command already loaded",
    "Unknown Error",
};

}  // namespace rig

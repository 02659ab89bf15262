#include "report/catalogue.h"

namespace rig {

namespace {

// A row's text, placed in the data segment like every near text.
template <platform::FixedText Text>
constexpr const char* row = platform::NearLiteral<Text>::storage.chars;

}  // namespace

RIG_NEAR_CONST const char product_word[8] = "DunaRig";

const char* const module_names[MODULE_ROWS] = {
    row<"RigBEGIN">, row<"PARAMS.RIG">, row<"RigXMEM">,  row<"RigJOBS">,  row<"RigLINK">,
    row<"RigPORT">,  row<"RigPROXY">,   row<"RigROUTE">, row<"RigGUARD">, row<"RigPRTQ">,
    row<"RigSHOW">,  row<"RigDISKS">,   row<"OFFER">,    row<"MAP">,      row<"NICK">,
    row<"INSTL">,    row<"RigCARD">,    row<"RigLINE">,  row<"LOCKUP">,   row<"ATTACH">,
    row<"RigWIRE">,  row<"">,
};

const char* const message_texts[MESSAGE_ROWS] = {
    row<"Successful">,
    row<"Could not get/set computer name">,
    row<"Computer name already set">,
    row<"Unable to load">,
    row<"Command not found">,
    row<"DOS version must be 3.10 or higher">,
    row<"Device driver not loaded">,
    row<"Set more than once">,
    row<"Invalid number of arguments">,
    row<"Invalid argument">,
    row<"Computer has no name">,
    row<"Command not specified">,
    row<"No AGENTS specified, Security Not Valid">,
    row<"Name Table Full">,
    row<"Node Number out of range">,
    row<"Number of AGENTS out of range">,
    row<"Network type undefined">,
    row<"Printer LPT[n] is out of range">,
    row<"Unable to locate file">,
    row<"Line too long">,
    row<"Last line lost">,
    row<"Can't open">,
    row<"Seek error">,
    row<"Incorrect version">,
    row<"Untested DOS version">,
    row<"Network already loaded">,
    row<"Resident module not found">,
    row<"Multiplex handlers exhausted">,
    row<"Network adaptor not found">,
    row<"Network layer not loaded">,
    row<"Data-Link layer not loaded">,
    row<"Server software not loaded">,
    row<"Redirector not loaded">,
    row<"Spool Queue manager not loaded">,
    row<"Tasker not loaded">,
    row<"Printer Error">,
    row<"Low Memory Warning">,
    row<"Insufficient Memory">,
    row<"Invalid Lastdrive">,
    row<"No Help Available">,
    row<"Print Command already loaded">,
    row<"Unknown Error">,
};

}  // namespace rig

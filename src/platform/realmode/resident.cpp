// Resident handlers on the real processor: the entry in resident.S calls the handler
// through rig_resident_dispatch with the raise's registers on the resident program's stack.
#include "rig/platform/platform.h"

extern "C" char rig_resident_entry[];
extern "C" char rig_resident_ds[];
extern "C" char rig_resident_previous[];

namespace {

rig::platform::ResidentHandler handler_now = nullptr;

uint16_t code_offset(const char* symbol) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(symbol)); }

}  // namespace

// The record is changed only when the handler answers: a raise passed on goes on as it came.
extern "C" bool rig_resident_dispatch(rig::platform::Interrupt* raised) {
    rig::platform::Interrupt answer = *raised;
    if (handler_now == nullptr || !handler_now(answer)) return false;
    *raised = answer;
    return true;
}

namespace rig::platform {

FarPtr resident_entry(ResidentHandler handler, FarPtr previous) {
    const uint16_t code = code_segment();
    handler_now = handler;
    far_write16(make_far(code, code_offset(rig_resident_ds)), data_segment());
    far_write16(make_far(code, code_offset(rig_resident_previous)), previous.offset);
    far_write16(make_far(code, static_cast<uint16_t>(code_offset(rig_resident_previous) + 2)), previous.segment);
    return make_far(code, code_offset(rig_resident_entry));
}

}  // namespace rig::platform

/* The emulated PC's data segment: a 64 KiB window of host memory. Offsets 0-146Fh hold
   the stack (0C70h-1470h); the system's near statics and constant texts follow. */
SECTIONS {
  .rig_window ALIGN(4096) : {
    __rig_window_start = .;
    . = . + 0x1470;
    KEEP(*(rig_data))
    KEEP(*(rig_text))
    KEEP(*(.rodata._ZN3rig8platform11NearLiteral*))
    __rig_window_used = .;
    . = __rig_window_start + 0x10000;
  }
} INSERT AFTER .data;

/* The emulated PC's data segment, as a program that links librig sees it: a window of
   host memory where the PC shows the data segment's 64 KiB, twice over (a near text that
   runs past offset FFFFh goes on at offset 0). Offsets 0-146Fh hold the stack
   (0C70h-1470h); librig's own data follows, then what a program marks RIG_NEAR, then
   librig's zero statics. */
SECTIONS {
  .rig_window ALIGN(0x10000) : {
    __rig_window_start = .;
    . = . + 0x1470;
    KEEP(*(rig_data))
    KEEP(*(rig_text))
    __rig_window_values = .;
    /* Zeros to the page's end: the file gives whole pages of the near data as it runs. */
    . = ALIGN(0x1000);
  }
  /* librig's statics that are zero as linked, on pages of their own, which a load clears */
  .rig_window_zero (NOLOAD) : {
    __rig_window_zero = .;
    KEEP(*(rig_zero))
    KEEP(*(rig_pool))
    . = ALIGN(0x1000);
    __rig_window_used = .;
    ASSERT(__rig_window_used - __rig_window_start <= 0x10000, "the near data does not fit the data segment");
    . = __rig_window_start + 0x10000;
  }
  /* The second view's room: no section of the program, so none of its mappings. */
  . = __rig_window_start + 0x20000;
  /* Data from the file, so that the zero data after the room lies in a segment the file
     maps, as tools that read a program's symbols expect of it. */
  .rig_window_after : { KEEP(*(rig_window_after)) }
} INSERT AFTER .data;
SECTIONS {
  rig_host_zero (NOLOAD) : { KEEP(*(rig_host_zero)) }
} INSERT AFTER .bss;

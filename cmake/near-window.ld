/* The emulated PC's data segment, as a program that links librig lays it out: the window,
   one run of the program's own data where the image of the data segment lies (offsets
   0-146Fh the stack, 0C70h-1470h; then librig's data and the program's RIG_NEAR data, then the
   statics that are zero as linked, then room for the program's constant texts). GNU ld
   and lld insert these sections into a program; gold cannot, and stops at the last line. */
SECTIONS {
  .rig_window ALIGN(0x1000) : {
    HIDDEN(__rig_window_start = .);
    . = . + 0x1470;
    KEEP(*(rig_data))
    KEEP(*(rig_text))
    HIDDEN(__rig_window_values = .);
    /* The statics that are zero as linked start on a page of their own, which a load
       clears without touching. */
    . = ALIGN(0x1000);
  }
  .rig_window_zero (NOLOAD) : {
    HIDDEN(__rig_window_zero = .);
    KEEP(*(rig_zero))
    . = ALIGN(0x1000);
    HIDDEN(__rig_window_used = .);
    /* The rest of the data segment: room for the texts a program copies in before main. */
    . = __rig_window_start + 0x10000;
  }
  ASSERT(__rig_window_used - __rig_window_start <= 0x10000,
         "librig: the program's near data (librig's and its RIG_NEAR statics) does not fit the 64 KiB data segment")
} INSERT AFTER .data;  /* gold stops here: librig links with GNU ld or lld, -fuse-ld=bfd or -fuse-ld=lld */

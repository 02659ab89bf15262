/* The emulated PC's data segment, as a program that links librig lays it out: the window,
   one run of the program's own data where the image of the data segment lies (offsets
   0-146Fh the stack, 0C70h-1470h; then librig's data and the program's RIG_NEAR data, then the
   statics that are zero as linked, then the room each of the program's constant texts keeps
   for itself, which it is copied into before main). GNU ld
   and lld insert these sections into a program; gold cannot, and stops at the last line. */
SECTIONS {
  .rig_window ALIGN(0x1000) : {
    HIDDEN(__rig_window_start = .);
    . = . + 0x1470;
    KEEP(*(rig_data))
    KEEP(*(rig_text))
    HIDDEN(__rig_window_values = .);
    /* The statics that are zero as linked start on 4 KiB of their own, the emulated PC's
       grain: where host pages are of 4 KiB a load clears them without touching them (the
       pages wholly among them on a host with larger pages, 16 or 64 KiB; the rest it
       writes). */
    . = ALIGN(0x1000);
  }
  .rig_window_zero (NOLOAD) : {
    HIDDEN(__rig_window_zero = .);
    KEEP(*(rig_zero))
    . = ALIGN(0x1000);
    HIDDEN(__rig_window_used = .);
    KEEP(*(rig_room rig_room.*))
    . = ALIGN(0x1000);
    HIDDEN(__rig_window_end = .);
  }
  ASSERT(__rig_window_end - __rig_window_start <= 0x10000,
         "librig: the program's near data (librig's, its RIG_NEAR statics and its constant texts) does not fit the 64 KiB data segment")
} INSERT AFTER .data;  /* gold stops here: librig links with GNU ld or lld, -fuse-ld=bfd or -fuse-ld=lld */

/* The system's objects joined into one (ld -r), all their data in the two sections that
   the data segment's window collects: near data by construction, whatever the compiler
   named its sections. The objects are built with a section for each variable, so that the
   emulated PC's own state (namespace rig::emulated, joined here so the optimiser can see
   through a raise; by file too where the objects still have their names) and a
   sanitizer's records (local labels, unnamed records, the type information of functions
   checked at a call) stay ordinary host data. */
SECTIONS {
  .rodata : {
    *(.rodata*._ZN3rig8emulated* .rodata*._ZZN3rig8emulated*)
    *platform/emulated/*(.rodata .rodata.*)
    *(.rodata._ZTS*)
  }
  .data.rel.local : {
    *(.data*._ZN3rig8emulated* .data*._ZZN3rig8emulated*)
    *platform/emulated/*(.data .data.*)
    *(.data..L* .data.rel.local..L* .data.rel.ro..L* .data.rel.ro.local..L*)
    *(.data*.__unnamed_* .data.rel.ro._ZTI*)
  }
  /* The PC's zero state, which a program's link places after the C library's: that keeps
     its few pages together, as a program without the PC has them. The PC's large buffers
     first, the rest of its state together after them: a run then touches few pages of it.
     (Only where things lie depends on these names.) */
  rig_host_zero (NOLOAD) : {
    *(.bss.*14program_stacksE* .bss.*12window_bytesE* .bss.*6raisesE* .bss.*11host_offset*
      .bss.*7scratchE* .bss.*4keptE* .bss.*5typedE* .bss.*8pc_bytesE* .bss.*12linked_imageE*
      .bss.*take_linked_image*7changed)
    *(.bss*._ZN3rig8emulated* .bss*._ZZN3rig8emulated*)
    *platform/emulated/*(.bss .bss.*)
    *(.bss..L* .bss.__odr_asan*)
  }
  rig_data : {
    *(rig_data)
    *(.data .data.* .gnu.linkonce.d.*)
  }
  rig_text : {
    *(rig_text)
    *(.rodata .rodata.* .gnu.linkonce.r.*)
  }
  /* Zero as linked: a load clears these pages rather than copying them. The pool of near
     texts after the statics, so that its first entries share a page with them. */
  rig_zero : {
    *(.bss .bss.* .gnu.linkonce.b.* COMMON)
  }
  rig_pool : {
    *(rig_pool)
  }
}

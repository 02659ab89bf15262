/* The system's objects joined into one (ld -r), all their data in the two sections that
   the data segment's window collects: near data by construction, whatever the compiler
   named its sections. The objects are built with a section for each variable, so that a
   sanitizer's own records (local labels of their own) can stay ordinary host data. */
SECTIONS {
  .data.rel.local : {
    *(.data..L* .data.rel.local..L* .data.rel.ro..L* .data.rel.ro.local..L*)
  }
  .bss : {
    *(.bss..L* .bss.__odr_asan*)
  }
  rig_data : {
    *(rig_data)
    *(.data .data.* .gnu.linkonce.d.*)
    *(.bss .bss.* .gnu.linkonce.b.* COMMON)
  }
  rig_text : {
    *(rig_text)
    *(.rodata .rodata.* .gnu.linkonce.r.*)
  }
}

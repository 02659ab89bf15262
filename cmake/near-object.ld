/* The system's objects joined into one (ld -r), all their data in the three sections that
   the data segment's window collects: near data by construction, whatever the compiler
   named its sections. Only the records a sanitizer adds (local labels, unnamed records, the
   type information of functions checked at a call) stay ordinary host data. The emulated
   PC's objects are joined apart, without this script: none of their data is near. */
SECTIONS {
  .data.rel.local : {
    *(.data..L* .data.rel.local..L* .data.rel.ro..L* .data.rel.ro.local..L*)
    *(.data*.__unnamed_* .data.rel.ro._ZTI*)
  }
  .rodata : {
    *(.rodata._ZTS*)
  }
  .bss : {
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
  rig_zero : {
    *(.bss .bss.* .gnu.linkonce.b.* COMMON)
  }
}

/* RIGERR.EXE and the other real-mode programs: an MZ header with no relocations, the code
   at the load segment (PSP + 10h), the data segment right after the code. The stack shares
   the data segment and ends at 1470h when the data fits below 0C70h. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS {
  .mzheader 0 : AT(0) {
    SHORT(0x5A4D)                       /* MZ */
    SHORT(__file_size % 512)            /* bytes in the last page */
    SHORT((__file_size + 511) / 512)    /* pages */
    SHORT(0)                            /* relocations */
    SHORT(2)                            /* header size in paragraphs */
    SHORT(__min_alloc)                  /* paragraphs needed beyond the file: BSS, stack */
    SHORT(0xFFFF)
    SHORT(__code_paragraphs)            /* SS, relative to the load segment */
    SHORT(__stack_top)                  /* SP */
    SHORT(0)                            /* checksum */
    SHORT(0)                            /* IP */
    SHORT(0)                            /* CS: the load segment */
    SHORT(0x1C)                         /* relocation table */
    SHORT(0)                            /* overlay */
    . = 32;
  }
  .text 0 : AT(32) {
    KEEP(*(.text.entry))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_paragraphs = SIZEOF(.text) / 16;
  .data 0 : AT(32 + SIZEOF(.text)) {
    . = . + 2;                          /* offset 0 is never an object: it is the null pointer */
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
  }
  .bss ADDR(.data) + SIZEOF(.data) (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __stack_top = (__bss_end <= 0xC70) ? 0x1470 : ALIGN(__bss_end, 16) + 0x800;
  __file_size = 32 + SIZEOF(.text) + SIZEOF(.data);
  __min_alloc = (__stack_top - SIZEOF(.data) + 15) / 16;
  ASSERT(__stack_top <= 0x10000, "the data segment passes 64 KiB")
  ASSERT(SIZEOF(.text) <= 0x10000, "the code segment passes 64 KiB")
  /* No start-up code runs constructors: every static must be constant-initialised. */
  .init_array (NOLOAD) : { *(.init_array*) *(.ctors*) }
  ASSERT(SIZEOF(.init_array) == 0, "a static needs a constructor at run time")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

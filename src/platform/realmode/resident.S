# The entry of a resident program's handler (platform::resident_entry). Any program may
# raise it, with its own DS and stack: the entry saves the registers, loads the resident
# program's data segment, moves to the resident program's stack (the system's code relies
# on SS = DS), calls the C++ handler with interrupts enabled (a wait needs the timer), then
# restores and returns with IRET, or jumps to the previous handler with every register as
# it came. Its variables live in the code segment: only CS is known on entry. Not
# re-entrant: a raise that arrives while the handler runs goes straight to the previous one.
    .code16
    .section .text.rig_resident,"ax",@progbits
    .globl rig_resident_entry
rig_resident_entry:
    cmpb $0, %cs:rig_resident_busy
    jne 9f
    movb $1, %cs:rig_resident_busy
    movw %ax, %cs:saved_ax
    movw %ss, %cs:caller_ss
    movl %esp, %cs:caller_esp
    movw %cs:rig_resident_ds, %ax
    cmpw %cs:caller_ss, %ax
    je 1f                           # raised by the resident program itself: on its stack
    movw %ax, %ss
    movl $__stack_top, %esp
1:  # The Interrupt record (AX BX CX DX SI DI DS ES, flags), then what C++ may change.
    subw $2, %sp
    pushw %es
    pushw %ds
    pushw %di
    pushw %si
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %cs:saved_ax
    pushl %eax                      # high halves the C++ code does not keep
    pushl %ecx
    pushl %edx
    pushw %fs
    pushw %gs
    movw %cs:caller_ss, %es         # the caller's flags, from its IRET frame: IP, CS, FLAGS
    movw %cs:caller_esp, %bx
    movw %es:4(%bx), %ax
    movw %ax, %ss:32(%esp)
    movw %cs:rig_resident_ds, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    sti
    movzwl %sp, %eax
    addl $16, %eax                  # the record
    pushl %eax
    calll rig_resident_dispatch
    cli
    addw $4, %sp
    movb %al, %cs:handled
    popw %gs
    popw %fs
    popl %edx
    popl %ecx
    popl %eax
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %cs:out_ds
    popw %es
    popw %cs:out_flags
    movw %cs:caller_ss, %ss
    movl %cs:caller_esp, %esp
    movw %cs:out_ds, %ds
    movb $0, %cs:rig_resident_busy
    cmpb $0, %cs:handled
    je 9f
    pushw %bp                       # the answer's flags into the caller's IRET frame
    movw %sp, %bp
    pushw %ax
    movw %cs:out_flags, %ax
    andw $0x08D5, %ax
    andw $0xF72A, 6(%bp)
    orw %ax, 6(%bp)
    popw %ax
    popw %bp
    iret
9:  ljmp *%cs:rig_resident_previous

    .globl rig_resident_ds, rig_resident_previous, rig_resident_busy
rig_resident_previous:
    .long 0
rig_resident_ds:
    .word 0
saved_ax:
    .word 0
caller_ss:
    .word 0
caller_esp:
    .long 0
out_ds:
    .word 0
out_flags:
    .word 0
rig_resident_busy:
    .byte 0
handled:
    .byte 0

    .section .note.GNU-stack,"",@progbits

# Raising a handler by far call, exactly as the processor enters an interrupt handler:
# flags pushed, interrupts disabled, far call; the handler's IRET pops the flags again.
# In .code16gcc plain push/call are 32-bit, hence the explicit w suffixes (NOTES.md).
    .code16gcc
    .section .text.rig_far_interrupt,"ax",@progbits

# void rig_far_interrupt(FarPtr handler, const Registers* in, uint16_t out[9])
# out receives AX BX CX DX SI DI DS ES and the flags.
    .globl rig_far_interrupt
rig_far_interrupt:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds                     # the library's data segment, restored after the call
    pushw %es
    pushw 16(%ebp)                # out
    pushw 10(%ebp)                # handler segment
    pushw 8(%ebp)                 # handler offset, now at -22(%ebp)
    movw 12(%ebp), %si            # in
    movw 14(%si), %es
    movw 0(%si), %ax
    movw 2(%si), %bx
    movw 4(%si), %cx
    movw 6(%si), %dx
    movw 10(%si), %di
    movw 12(%si), %ds             # DS last but SI: the block is then reached through SS
    movw %ss:8(%si), %si
    pushfw
    cli
    lcallw *-22(%ebp)
    # Only moves until the flags are stored: none of them changes the flags.
    pushw %bx
    movw 6(%esp), %bx             # out
    movw %ds, %ss:12(%bx)
    movw 10(%esp), %ds            # the library's data segment again
    pushfw
    popw 16(%bx)
    cld
    movw %ax, 0(%bx)
    popw 2(%bx)
    movw %cx, 4(%bx)
    movw %dx, 6(%bx)
    movw %si, 8(%bx)
    movw %di, 10(%bx)
    movw %es, 14(%bx)
    addl $6, %esp
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .section .text.rig_far_call,"ax",@progbits
# uint32_t rig_far_call(FarPtr routine, uint16_t ah): the routine's flags in the high word,
# its AX in the low word. Every register but AH is handed over as it happens to be.
    .globl rig_far_call
rig_far_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    pushw 10(%ebp)
    pushw 8(%ebp)                 # routine, now at -20(%ebp)
    movb 12(%ebp), %ah
    pushfw
    cli
    lcallw *-20(%ebp)
    pushfw
    popw %dx
    cld
    shll $16, %edx
    movw %ax, %dx
    movl %edx, %eax
    addl $4, %esp
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .section .note.GNU-stack,"",@progbits

# DOS 4B00h (load and execute) for REDIR.EXE. DOS 2 keeps no register across the call, not
# even SS:SP, so they are saved in the code segment and restored before anything else.
    .code16gcc
    .section .text.rig_exec,"ax",@progbits

# uint32_t rig_exec(const char* path, const void* parameter_block):
# the carry flag in the high word, AX (the DOS error code on failure) in the low word.
    .globl rig_exec
rig_exec:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movw %ss, %cs:saved_ss
    movl %esp, %cs:saved_esp
    movw 8(%ebp), %dx
    movw 12(%ebp), %bx
    pushw %ds
    popw %es
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:saved_ss, %ss
    movl %cs:saved_esp, %esp
    sti
    setc %cl
    popw %es
    popw %ds
    cld
    movzbl %cl, %ecx
    shll $16, %ecx
    movw %ax, %cx
    movl %ecx, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

saved_ss:
    .word 0
saved_esp:
    .long 0

    .section .note.GNU-stack,"",@progbits

# Process entry of the real-mode image. DOS enters here with DS = ES = PSP and CS = the
# load segment (PSP + 10h). The data segment follows the code; it also holds the stack.
    .code16gcc
    .section .text.entry,"ax",@progbits
    .globl _start
_start:
    cli
    movw %cs, %ax
    addw $__code_paragraphs, %ax
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    movw %ds, %bx                 # the PSP segment
    movw %ax, %ds
    movw %ax, %es
    cld
    movw $__bss_start, %di        # BSS is not in the file: zero it
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movzwl %bx, %eax
    pushl %eax
    calll _ZN3rig13start_processEt
1:  hlt
    jmp 1b

    .section .note.GNU-stack,"",@progbits

# Process entry of the real-mode image. DOS enters here with DS = ES = PSP and CS = the
# load segment (PSP + 10h). The data segment follows the code; it also holds the stack.
#
# The rest of the program needs a 386 (g++ -m16 emits 32-bit prefixed instructions), so the
# processor is checked first, in code an 8086 runs: on an 8086 or 80186 FLAGS bits 12-15 read
# back set whatever is popped, on a 286 in real mode they read back clear; a 386 keeps what is
# popped into bits 12-14 (IOPL and NT, harmless in real mode and restored at once). Below a
# 386 the program writes one line to handle 2 and ends with status 255, which every
# "IF ERRORLEVEL n" of a calling batch file takes for a failure (4Ch and 40h are DOS 2's).
    .code16
    .arch i8086, jumps            # the assembler refuses what an 8086 lacks, up to the check
    .section .text.entry,"ax",@progbits
    .globl _start
_start:
    pushfw
    popw %cx                      # FLAGS as DOS left them
    movw %cx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je .Lbelow_386                # 8086, 8088, 80186
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $0x7000, %ax
    jnz .Lset_up                  # a 386 or later
.Lbelow_386:                      # an 8086 or a 286
    pushw %cs
    popw %ds
    movw $0x4000, %ax             # write to handle 2
    movw $2, %bx
    movw $.Lrefusal_end - .Lrefusal, %cx
    movw $.Lrefusal, %dx
    int $0x21
    movw $0x4CFF, %ax             # terminate with status 255
    int $0x21
.Lrefusal:
    .ascii "This program needs a 386 or later processor.\r\n"
.Lrefusal_end:

    .arch generic32
    .code16gcc
.Lset_up:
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

# REDIR86.COM OUTPUT PROGRAM [WORDS...]: REDIR.EXE's work in code an 8086 runs, for the
# tests of the processor check, where our C++ programs refuse to run: PROGRAM runs with the
# words as its command tail and its handle 2 going to the new file OUTPUT; then "exit N"
# (N the exit code from 4Dh, three digits) goes to handle 1 and REDIR86 ends with that code.
# It fails with "REDIR86: ..." and status 254. Words are separated by single spaces.
    .code16
    .arch i8086, jumps
    .section .text,"ax",@progbits
    .globl _start
_start:                              # a .COM: CS = DS = ES = SS = PSP, all memory ours
    movw $stack_top, %sp
    movw $0x4A00, %ax                # keep the PSP and this program, so that EXEC has room
    movw $(image_end - _start + 0x100 + 15) / 16, %bx
    int $0x21
    cld
    movw $0x81, %si                  # the command tail, ended by CR
    call skip_spaces
    movw %si, output
    call end_word
    jc usage
    cmpb $0x0D, %al
    je usage                         # no PROGRAM
    call skip_spaces
    movw %si, program
    call end_word
    jc usage
    movw $child_tail + 1, %di        # the words after PROGRAM, behind a space as in DOS's
    xorw %cx, %cx
    cmpb $0x0D, %al
    je 2f
    movb $' ', %al
1:  stosb
    incw %cx
    lodsb
    cmpb $0x0D, %al
    jne 1b
2:  movb $0x0D, (%di)
    movb %cl, child_tail
    movw output, %dx
    movw $0x3C00, %ax                # create OUTPUT
    xorw %cx, %cx
    int $0x21
    jc no_output
    movw %ax, %bx
    movw $0x4600, %ax                # handle 2 becomes OUTPUT
    movw $2, %cx
    int $0x21
    jc no_output
    movb $0x3E, %ah
    int $0x21
    movw %ds, fcb_segment_1          # the parameter block's far pointers, in this segment
    movw %ds, fcb_segment_2
    movw %ds, tail_segment
    movw program, %dx
    movw $parameter_block, %bx
    movw %sp, %cs:saved_sp           # DOS 2 keeps no register across EXEC, not even SS:SP
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs, %bx                    # a .COM's stack lies in its one segment
    movw %bx, %ss
    movw %cs:saved_sp, %sp
    sti
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    jc no_program
    movb $0x4D, %ah                  # the child's exit code
    int $0x21
    movb %al, code
    movb $100, %bl                   # "exit NNN\r\n"
    xorb %ah, %ah
    divb %bl
    addb $'0', %al
    movb %al, report + 5
    movb %ah, %al
    xorb %ah, %ah
    movb $10, %bl
    divb %bl
    addw $0x3030, %ax
    movw %ax, report + 6
    movw $report, %dx
    movw $report_end - report, %cx
    call write_out
    movb code, %al
    movb $0x4C, %ah
    int $0x21

usage:
    movw $usage_text, %dx
    movw $usage_end - usage_text, %cx
    jmp fail
no_output:
    movw $no_output_text, %dx
    movw $no_output_end - no_output_text, %cx
    jmp fail
no_program:
    movw $no_program_text, %dx
    movw $no_program_end - no_program_text, %cx
fail:
    call write_out
    movw $0x4CFE, %ax
    int $0x21

# Handle 1 gets CX bytes at DS:DX.
write_out:
    movw $0x4000, %ax
    movw $1, %bx
    int $0x21
    ret

# SI past the spaces.
skip_spaces:
    cmpb $' ', (%si)
    jne 1f
    incw %si
    jmp skip_spaces
1:  ret

# The word at SI ended by a zero in place of the space or CR after it (AL: which one), SI
# past that zero; carry set, and nothing changed, when the tail ends at SI.
end_word:
    cmpb $0x0D, (%si)
    je 2f
1:  lodsb
    cmpb $' ', %al
    je 3f
    cmpb $0x0D, %al
    jne 1b
3:  movb $0, -1(%si)
    clc
    ret
2:  stc
    ret

saved_sp:        .word 0
output:          .word 0
program:         .word 0
code:            .byte 0
report:          .ascii "exit 000\r\n"
report_end:
usage_text:      .ascii "REDIR86: usage: REDIR86 OUTPUT PROGRAM [WORDS...]\r\n"
usage_end:
no_output_text:  .ascii "REDIR86: cannot create the output or redirect handle 2\r\n"
no_output_end:
no_program_text: .ascii "REDIR86: cannot run the program\r\n"
no_program_end:
    .balign 2
parameter_block:
    .word 0                          # the environment: a copy of ours
    .word child_tail
tail_segment:    .word 0
    .word empty_fcb
fcb_segment_1:   .word 0
    .word empty_fcb
fcb_segment_2:   .word 0
empty_fcb:       .fill 16, 1, 0
child_tail:      .fill 128, 1, 0
    .balign 2
    .fill 512, 1, 0
stack_top:
image_end:

    .section .note.GNU-stack,"",@progbits

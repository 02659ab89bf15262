# Far routines for the shared cases: entered as interrupt handlers, they leave AX and the
# zero flag in the flags that their IRET pops.
    .code16
    .section .text.rig_test_routines,"ax",@progbits
    .globl rig_zero_set_routine
rig_zero_set_routine:
    pushw %bp
    movw %sp, %bp
    orw $0x0040, 6(%bp)
    popw %bp
    movw $0x1234, %ax
    iret

    .globl rig_zero_clear_routine
rig_zero_clear_routine:
    pushw %bp
    movw %sp, %bp
    andw $0xFFBF, 6(%bp)
    popw %bp
    movw $0x5678, %ax
    iret



    .section .text.rig_echo_routine,"ax",@progbits
    .globl rig_echo_bx_routine
rig_echo_bx_routine:
    movw %bx, %ax
    iret
    .section .note.GNU-stack,"",@progbits

# A program's own host stack: switching to it and back (x86-64, System V). Only the
# registers a call must keep are saved; everything else a call may change anyway.
    .text
    .globl rig_switch_context
    .type rig_switch_context, @function
# rig_switch_context(void** save_stack, void* stack): saves this side's stack pointer
# in *save_stack and goes on where `stack` was saved (or starts it, see context.cpp).
rig_switch_context:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size rig_switch_context, .-rig_switch_context

    .globl rig_context_start
    .type rig_context_start, @function
# A new stack's first return lands here: call r13 with r12, which must not return.
rig_context_start:
    andq $-16, %rsp
    movq %r12, %rdi
    callq *%r13
    ud2
    .size rig_context_start, .-rig_context_start

    .section .note.GNU-stack,"",@progbits

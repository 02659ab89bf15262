# Copies out of a shared mapping of a host file (x86-64, System V). Another process may cut
# the file under the copy; a load from a page past its new end then raises SIGBUS. The
# file cache's handler sees the fault between rig_copy_mapped and rig_copy_mapped_end and
# resumes at rig_copy_mapped_cut. The routine keeps nothing on the stack, so that is a
# plain return, and one handler guards every copy without any set-up per copy.
    .text
    .globl rig_copy_mapped
    .globl rig_copy_mapped_end
    .globl rig_copy_mapped_cut
    .type rig_copy_mapped, @function
# rig_copy_mapped(void* to, const void* from, size_t count): 0 when every byte was copied,
# 1 when the file was cut under the copy. On a line of its own, so that its speed does not
# depend on where the code before it ends.
    .p2align 6
rig_copy_mapped:
    cmpq $16, %rdx
    jb .Lbytes
    movdqu -16(%rsi,%rdx), %xmm8        # the last 16 bytes, stored after the blocks
    leaq -16(%rdi,%rdx), %r8
# Blocks of 128, then of 16, each run from the end of its blocks by an index that counts
# up to zero: one add and one branch a block.
    movq %rdx, %rcx
    andq $-128, %rcx
    addq %rcx, %rsi
    addq %rcx, %rdi
    negq %rcx
    jz .Lsixteens
.Lblocks_of_128:
    movdqu (%rsi,%rcx), %xmm0
    movdqu 16(%rsi,%rcx), %xmm1
    movdqu 32(%rsi,%rcx), %xmm2
    movdqu 48(%rsi,%rcx), %xmm3
    movdqu 64(%rsi,%rcx), %xmm4
    movdqu 80(%rsi,%rcx), %xmm5
    movdqu 96(%rsi,%rcx), %xmm6
    movdqu 112(%rsi,%rcx), %xmm7
    movdqu %xmm0, (%rdi,%rcx)
    movdqu %xmm1, 16(%rdi,%rcx)
    movdqu %xmm2, 32(%rdi,%rcx)
    movdqu %xmm3, 48(%rdi,%rcx)
    movdqu %xmm4, 64(%rdi,%rcx)
    movdqu %xmm5, 80(%rdi,%rcx)
    movdqu %xmm6, 96(%rdi,%rcx)
    movdqu %xmm7, 112(%rdi,%rcx)
    addq $128, %rcx
    jnz .Lblocks_of_128
.Lsixteens:
    movq %rdx, %rcx
    andq $0x70, %rcx                    # what the blocks of 128 left, in whole blocks of 16
    addq %rcx, %rsi
    addq %rcx, %rdi
    negq %rcx
    jz .Llast_16
.Lblocks_of_16:
    movdqu (%rsi,%rcx), %xmm0
    movdqu %xmm0, (%rdi,%rcx)
    addq $16, %rcx
    jnz .Lblocks_of_16
.Llast_16:
    movdqu %xmm8, (%r8)
    xorl %eax, %eax
    ret
.Lbytes:
    testq %rdx, %rdx
    jz .Lcopied
.Lbyte:
    movb (%rsi), %al
    movb %al, (%rdi)
    incq %rsi
    incq %rdi
    decq %rdx
    jnz .Lbyte
.Lcopied:
    xorl %eax, %eax
    ret
rig_copy_mapped_end:
rig_copy_mapped_cut:
    movl $1, %eax
    ret
    .size rig_copy_mapped, . - rig_copy_mapped
    .section .note.GNU-stack, "", @progbits

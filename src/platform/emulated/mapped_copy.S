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
# 1 when the file was cut under the copy.
rig_copy_mapped:
    cmpq $16, %rdx
    jb .Lbytes
    movdqu -16(%rsi,%rdx), %xmm8        # the last 16 bytes, stored after the blocks
    leaq -16(%rdi,%rdx), %r8
.Lblocks_of_128:
    cmpq $128, %rdx
    jb .Lblocks_of_16
    movdqu (%rsi), %xmm0
    movdqu 16(%rsi), %xmm1
    movdqu 32(%rsi), %xmm2
    movdqu 48(%rsi), %xmm3
    movdqu 64(%rsi), %xmm4
    movdqu 80(%rsi), %xmm5
    movdqu 96(%rsi), %xmm6
    movdqu 112(%rsi), %xmm7
    movdqu %xmm0, (%rdi)
    movdqu %xmm1, 16(%rdi)
    movdqu %xmm2, 32(%rdi)
    movdqu %xmm3, 48(%rdi)
    movdqu %xmm4, 64(%rdi)
    movdqu %xmm5, 80(%rdi)
    movdqu %xmm6, 96(%rdi)
    movdqu %xmm7, 112(%rdi)
    addq $128, %rsi
    addq $128, %rdi
    subq $128, %rdx
    jmp .Lblocks_of_128
.Lblocks_of_16:
    cmpq $16, %rdx
    jb .Llast_16
    movdqu (%rsi), %xmm0
    movdqu %xmm0, (%rdi)
    addq $16, %rsi
    addq $16, %rdi
    subq $16, %rdx
    jmp .Lblocks_of_16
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

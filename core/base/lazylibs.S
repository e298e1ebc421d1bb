// Entry points of the libraries of core/base/lazylibs_table.inc. Each function
// is a jump through its slot; a slot first holds a path into the binder
// (core/base/lazylibs.cpp), which loads the library, finds the function, puts it
// in the slot and goes on into it with the caller's registers as they were,
// so the first call costs one library load and every later one a jump. The
// entries are hidden: they serve the kernel's own calls and leave the
// library's exported names as they are.

#define LAZY_LIBRARY(soname)
#define LAZY_FUNCTION(name)                                                    \
    .text;                                                                     \
    .globl name;                                                               \
    .hidden name;                                                              \
    .type name, @function;                                                     \
    .p2align 4;                                                                \
    name:                                                                      \
    endbr64;                                                                   \
    jmp *lazy_slot_##name(%rip);                                               \
    lazy_bind_##name:                                                          \
    endbr64;                                                                   \
    lea lazy_slot_##name(%rip), %r11;                                          \
    jmp kiv_lazylibs_enter;                                                    \
    .size name, . - name;                                                      \
    .data;                                                                     \
    lazy_slot_##name:                                                          \
    .quad lazy_bind_##name;

    // The slots, one word each in table order: the binder finds a function's
    // row from its slot's place.
    .data
    .p2align 3
    .globl kiv_lazylibs_slots
    .hidden kiv_lazylibs_slots
kiv_lazylibs_slots:

#include "core/base/lazylibs_table.inc"

    // Entered by a jump from a function's first call, with its slot in r11
    // and the stack as the caller left it. Saves the argument registers (al
    // counts a variadic call's vector arguments), binds, restores them and
    // jumps into the function, which returns to the caller itself.
    .text
    .p2align 4
    .hidden kiv_lazylibs_enter
    .type kiv_lazylibs_enter, @function
kiv_lazylibs_enter:
    push %rbp
    mov %rsp, %rbp
    push %rdi
    push %rsi
    push %rdx
    push %rcx
    push %r8
    push %r9
    push %rax
    sub $136, %rsp  // the 16-byte alignment of a call, and room for xmm0-7
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    mov %r11, %rdi
    call kiv_lazylibs_bind
    mov %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    add $136, %rsp
    pop %rax
    pop %r9
    pop %r8
    pop %rcx
    pop %rdx
    pop %rsi
    pop %rdi
    pop %rbp
    jmp *%r11
    .size kiv_lazylibs_enter, . - kiv_lazylibs_enter

    .section .note.GNU-stack, "", @progbits

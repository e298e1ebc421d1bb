/* The stub library's forwarding functions and setters, one pair per row of
   apibind/apinames.inc. A forwarding function carries the API name and jumps
   through its slot, so it passes every argument and result on untouched,
   whatever the function's signature; the kernel fills the slot at start-up
   through the name's "fset_" setter. Until then the slot holds a stand-in
   that reports the unbound name once and answers 0. */

#if !defined(__x86_64__)
#error "the stub library's forwarding functions are written for x86-64"
#endif

/* The setter: fills the name's slot with the kernel function's address. */
.macro API_SETTER name
	.text
	.globl fset_\name
	.type fset_\name, @function
	.p2align 4
fset_\name:
	movq %rdi, kivapi_slot_\name(%rip)
	ret
	.size fset_\name, . - fset_\name
.endm

/* A name the kernel hands over: setter, forwarding function and stand-in. */
.macro API_STUB_HAVE name
	.data
	.p2align 3
kivapi_slot_\name:
	.quad kivapi_unbound_\name
	.bss
kivapi_warned_\name:
	.byte 0
	.section .rodata.str1.1,"aMS",@progbits,1
kivapi_text_\name:
	.asciz "\name"

	.text
	.globl \name
	.type \name, @function
	.p2align 4
\name:
	jmp *kivapi_slot_\name(%rip)
	.size \name, . - \name

	API_SETTER \name
	.text

	.p2align 4
kivapi_unbound_\name:
	leaq kivapi_text_\name(%rip), %rdi
	leaq kivapi_warned_\name(%rip), %rsi
	jmp kivapi_unbound
.endm

/* The stub has the same rows whether or not the kernel defines the function
   yet: externals built against it link either way. */
.macro API_STUB_LACKS name
	API_STUB_HAVE \name
.endm

/* A name the C library owns: a forwarding function of that name would take
   the C library's place in every external, so the name has a setter only. */
.macro API_STUB_LIBC name
	.bss
	.p2align 3
kivapi_slot_\name:
	.zero 8
	API_SETTER \name
.endm

/* The stand-ins' common part: entered with the name in %rdi and its
   reported-once flag in %rsi, as a forwarding function is entered (the stack
   8 bytes off its 16-byte alignment). Every result register reads 0. */
	.text
	.p2align 4
	.type kivapi_unbound, @function
kivapi_unbound:
	subq $8, %rsp
	call kivapi_report_unbound
	addq $8, %rsp
	xorl %eax, %eax
	xorl %edx, %edx
	pxor %xmm0, %xmm0
	pxor %xmm1, %xmm1
	ret
	.size kivapi_unbound, . - kivapi_unbound

#define API_NAME(group, name, builds, status) API_STUB_##status name
#include "apibind/apinames.inc"

	.section .note.GNU-stack,"",@progbits

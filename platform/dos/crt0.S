/* Entry of a .COM program. DOS starts it with CS = DS = ES = SS = the program
   segment prefix, IP = 0x100 and SP near the top of the segment. The compiled
   code is 32-bit-operand real-mode code: it addresses the stack through ESP
   and returns with 32-bit returns, so the stack pointer's upper half is
   cleared first and main's caller is entered with a 32-bit call. */
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl  %sp, %esp
        andl    $0xFFFC, %esp           /* 4-byte aligned, as the compiler assumes */
        /* DOS does not clear memory: zero .bss before any code reads it. */
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_start               /* does not return */
        movw    $0x4CFF, %ax
        int     $0x21

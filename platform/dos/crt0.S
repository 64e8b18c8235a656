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
        /* Memory first, before anything is written: DOS starts the stack at
           the top of the segment even when the block it gave the program
           ends lower, and a program that runs past its block destroys what
           DOS keeps behind it. PSP offset 2 holds the segment just past the
           block. Only 8086 instructions and no stack until this passed. */
        movw    %cs, %ax
        movw    0x02, %bx
        subw    %ax, %bx
        cmpw    $__memory_paragraphs, %bx
        jb      no_room
        movw    $__stack_top, %sp       /* the linker script places it */

        /* Nothing before this check may need more than an 8086. FLAGS bits
           12-15 read as all ones on an 8086 and cannot be set in real mode
           on a 286; a 386 keeps what is written there. */
        pushfw                          /* the flags as DOS left them, put back below */
        pushfw
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      no_386
        orw     $0xF000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        testw   $0xF000, %ax
        jz      no_386
        popfw

        movzwl  %sp, %esp
        andl    $0xFFFC, %esp           /* 4-byte aligned, as the compiler assumes */
        /* DOS does not clear memory: zero .bss before any code reads it. */
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        /* A critical error (disk write-protected or not ready, printer off
           line) would stop an unattended batch at DOS's question; answering
           "fail" turns it into an error of the call that met it. DOS puts
           the vector back from the PSP when the program ends. */
        movw    $0x2524, %ax
        movw    $critical_error, %dx
        int     $0x21
        calll   dos_start               /* does not return */
no_386:
        movw    $no_386_end - no_386_text, %cx
        movw    $no_386_text, %dx
        jmp     fail
no_room:
        /* The stack DOS set may lie past the block: use the command tail's
           128 bytes of the PSP, which is ours. */
        movw    $0x100, %sp
        movw    $no_room_end - no_room_text, %cx
        movw    $no_room_text, %dx
fail:                                   /* CX bytes at DX to standard error, status 255 */
        movw    $0x4000, %ax
        movw    $2, %bx
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21

critical_error:                         /* int 24h: AL = 3, fail the call */
        movb    $3, %al
        iret

        .section .rodata.start, "a"
no_room_text:
        .ascii  "Not enough memory\r\n"
no_room_end:
no_386_text:
        .ascii  "This program needs a 386 or later\r\n"
no_386_end:

        .section .note.GNU-stack, "", @progbits

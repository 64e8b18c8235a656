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
        /* With less than a whole segment free, DOS starts the stack lower:
           it must stay clear of .bss, with room to grow. */
        cmpw    $__bss_end + stack_room, %sp
        jb      no_room
        /* DOS does not clear memory: zero .bss before any code reads it. */
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_start               /* does not return */
no_room:
        movw    $0x4000, %ax            /* write to standard error */
        movw    $2, %bx
        movw    $no_room_end - no_room_text, %cx
        movw    $no_room_text, %dx
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21

        /* The linker script keeps __bss_end + stack_room within the segment. */
        .equ    stack_room, 0x1000
        .section .rodata.start, "a"
no_room_text:
        .ascii  "Not enough memory\r\n"
no_room_end:

        .section .note.GNU-stack, "", @progbits

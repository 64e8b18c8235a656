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
no_386:
        movw    $no_386_end - no_386_text, %cx
        movw    $no_386_text, %dx
        jmp     fail
no_room:
        movw    $no_room_end - no_room_text, %cx
        movw    $no_room_text, %dx
fail:                                   /* CX bytes at DX to standard error, status 255 */
        movw    $0x4000, %ax
        movw    $2, %bx
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21

        /* The linker script keeps __bss_end + stack_room within the segment. */
        .equ    stack_room, 0x1000
        .section .rodata.start, "a"
no_room_text:
        .ascii  "Not enough memory\r\n"
no_room_end:
no_386_text:
        .ascii  "This program needs a 386 or later\r\n"
no_386_end:

        .section .note.GNU-stack, "", @progbits

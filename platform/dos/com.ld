/* Flat .COM image: loaded at offset 0x100 of its segment, entered at its
   first byte. Code, constants, data, then .bss, which takes no room in the
   file and is cleared by the start-up code. The link makes an ELF file, so
   that unused functions are dropped; objcopy then writes the bare bytes. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  __image_start = .;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* The program's bytes as DOS loaded them, the same as in its file: the
     decoder compares a file it would replace with them. Nothing the
     program writes may lie here, so no initialised variables. */
  __image_end = .;
  ASSERT(SIZEOF(.data) == 0, "initialised variables would change the loaded image")
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    __bss_end = .;
  }
  /* Static constructors would need start-up code that runs them. */
  .init_array : { *(.init_array .init_array.*) *(.ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run on DOS")
  /* The stack lies right above .bss with 4 KiB of room (the deepest call
     chain takes about 1.5 KiB), so the program needs its block only up to
     there, not the whole segment. The start-up code checks the block for
     __memory_paragraphs (PSP included) before it writes anything. */
  __stack_top = ALIGN(__bss_end + 0x1000, 16);
  __memory_paragraphs = __stack_top / 16;
  ASSERT(__stack_top <= 0xFFF0, "program and buffers leave no room for the stack")

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}

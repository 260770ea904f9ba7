@ What a boot loader sees: the first 64 bytes of the file and the table that they point to.
@ No code of the image reads either.

#include "image/layout.h"

#define BOOT_HEADER_MAGIC       0x016F2818
#define LOAD_ANYWHERE           0
#define ENDIANNESS_MARKER       0x04030201
#define EXTENSION_MARKER        0x45454545
#define EXTENSION_BYTE_COUNT    0x38E7C

        .section .header.boot, "ax"
        .global boot_header
boot_header:
        @ To a PE loader this begins with "MZ". To the processor it is "eor r5, r5, #0x4D000",
        @ which the second one undoes.
        .inst   0xE2255A4D
        .inst   0xE2255A4D
        .rept   6
        mov     r0, r0
        .endr
        b       startup_entry

        .word   BOOT_HEADER_MAGIC
        .word   LOAD_ANYWHERE
        .word   image_file_end
        .word   ENDIANNESS_MARKER
        .word   EXTENSION_MARKER
        .word   header_extension_table
        .word   pe_header                       @ e_lfanew of the DOS header

        .section .header.extension, "a"
        .balign 4
        .global header_extension_table
header_extension_table:
        .word   (1f - header_extension_table) / 4
        .ascii  "QVTB"
        .word   payload_size_word
        .word   EXTENSION_BYTE_COUNT
        .word   PAYLOAD_BASE_OFFSET
        .word   ARENA_SIZE
1:      .word   0
        .size   header_extension_table, . - header_extension_table

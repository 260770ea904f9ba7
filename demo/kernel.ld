/* The demo kernel runs at any address and never writes to itself. */
ENTRY(kernel_start)

SECTIONS
{
    .text 0 : {
        KEEP(*(.start))
        *(.text .text.* .rodata .rodata.*)
    }
    .writable : { *(.data .data.* .bss .bss.* .got .got.*) }
    /DISCARD/ : { *(.ARM.exidx*) }
}

ASSERT(SIZEOF(.writable) == 0, "the demo kernel can have no variables and no tables of addresses")

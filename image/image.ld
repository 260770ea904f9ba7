/*
 * The layout of the file and of the memory above it. Goes through the C preprocessor.
 * The link supplies the XZ stream in the section .payload and its decompressed size as KERNEL_SIZE.
 * What a linker script cannot see is checked by tools/check-image.
 */
#include "image/layout.h"

ENTRY(boot_header)

/* Nothing calls it, but every halt is there for a debugger to break on. */
EXTERN(report_buffer_overflow)

SECTIONS
{
    .headers 0 : {
        KEEP(*(.header.boot))
        KEEP(*(.header.pe))
    }

    .text PE_HEADERS_SIZE : {
        pe_text_start = .;
        KEEP(*(.startup.sequence))
        KEEP(*(.startup.cache_enable))
        KEEP(*(.startup.section_table))
        KEEP(*(.startup.cpu_type_table))
        KEEP(*(.startup.cache_disable))
        KEEP(*(.startup.cache_clean))
        cache_routines_end = .;
        KEEP(*(.startup.kernel_entry))
        KEEP(*(.startup.second_entry))
        KEEP(*(.startup.hyp_stub))
        hyp_stub_end = .;
        *(.text .text.*)
    }

    .rodata : {
        KEEP(*(.header.extension))
        *(.rodata .rodata.*)
    }

    .payload : ALIGN(4) {
        payload_stream = .;
        KEEP(*(.payload))
        payload_size_word = .;
        LONG(KERNEL_SIZE)
        payload_input_end = .;
    }

    .data ALIGN(PE_SECTION_ALIGNMENT) : {
        pe_data_start = .;
        KEEP(*(.global_offset_table))
        global_offset_table_end = .;
        *(.data .data.*)
        /* The stub runs before the BSS is zeroed, so its zeros are stored in the file. */
        *stub.o(.bss .bss.*)
        . = ALIGN(PE_FILE_ALIGNMENT);
        image_file_end = .;
    }

    .bss (NOLOAD) : {
        bss_start = .;
        *(.bss.arena_end)
        *(.bss.arena_start)
        *(.bss.payload_output)
        *(.bss.saved_machine_number)
        *(.bss.crc32_lookup_table)
        *(.bss.arena_live_count)
        *(.bss.arena_next)
        bss_end = .;
    }

    .stack (NOLOAD) : {
        . += STARTUP_STACK_SIZE;
        STARTUP_STACK_TOP = .;
    }

    .arena (NOLOAD) : {
        decompression_arena = .;
        . += ARENA_SIZE;
        decompression_arena_end = .;
    }

    .unsupported : {
        KEEP(*(.init_array* .ctors*))
        *(.bss .bss.*)
        *(.got .got.* .plt .iplt .igot.plt .rel.iplt .glue_7* .v4_bx .vfp11_veneer)
    }

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note.*) }
}

pe_text_size = ABSOLUTE(pe_data_start) - ABSOLUTE(pe_text_start);
pe_data_stored_size = ABSOLUTE(image_file_end) - ABSOLUTE(pe_data_start);
/* The firmware gives us SizeOfImage bytes and no more, so that has to take in the whole arena. */
pe_image_size = ALIGN(ABSOLUTE(decompression_arena_end), PE_FILE_ALIGNMENT);
pe_data_virtual_size = pe_image_size - ABSOLUTE(pe_data_start);

/* tools/make-image warns about a kernel that is larger. */
kernel_region_room = KERNEL_REGION_ROOM;

#define IN_ORDER(first, second, third) (first < second && second < third)

ASSERT(boot_header == 0 && pe_header == 0x40 && startup_entry == pe_text_start,
       "loaders expect the boot header at 0, the PE header at 0x40 and the start-up first in .text")

ASSERT(IN_ORDER(startup_entry, choose_payload_address, startup_resume) &&
       IN_ORDER(startup_resume, move_image_above_payload, startup_run_in_place),
       "the self-move copies from startup_resume on and would leave out code that the copy needs")

ASSERT(IN_ORDER(startup_run_in_place, payload_handover, link_address_table) &&
       IN_ORDER(link_address_table, caches_enable, build_section_table) &&
       IN_ORDER(build_section_table, cpu_type_dispatch, hyp_vector_table),
       "the kernel may overwrite all below startup_run_in_place, and code that runs later is there")

ASSERT(image_file_end == bss_start,
       "the self-move copies up to the BSS and would miss data or copy too much")

ASSERT(IN_ORDER(startup_run_in_place, payload_handover, cpu_type_dispatch) &&
       IN_ORDER(cpu_type_dispatch, cpu_type_table, caches_disable) &&
       IN_ORDER(caches_disable, caches_clean_range, handover_hyp_vector_table) &&
       IN_ORDER(handover_hyp_vector_table, payload_entry_jump, hyp_mmu_off_then_jump) &&
       IN_ORDER(hyp_mmu_off_then_jump, startup_after_boot_services, second_entry_end),
       "the second entry cleans from startup_run_in_place to its own end, and would miss code that runs with the MMU off")

ASSERT(ABSOLUTE(handover_hyp_vector_table) % HYP_VECTOR_ALIGNMENT == 0 &&
       ABSOLUTE(hyp_vector_table) % HYP_VECTOR_ALIGNMENT == 0,
       "HVBAR drops the low five bits of a HYP vector table's address")

/* The old copy is safe up to here: it cleans the caches after the new one has been written. */
self_move_safe_end = startup_run_in_place + RELOCATION_GAP - RELOCATION_ALIGNMENT;
ASSERT(cache_routines_end <= self_move_safe_end,
       "the self-move could overwrite the cache routines before it calls them")

ASSERT(global_offset_table == pe_data_start &&
       global_offset_table_end - global_offset_table == GLOBAL_OFFSET_TABLE_WORDS * 4,
       "global_offset_table must be the first ten words of .data")

ASSERT(ABSOLUTE(STARTUP_STACK_TOP) % 8 == 0,
       "the procedure call standard wants the stack top 8-byte aligned")

ASSERT(SIZEOF(.unsupported) == 0,
       "a static constructor, a linker-made table or an early variable would never be set up")

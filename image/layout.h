// The sizes and distances that C++, assembly and the linker script share.
#pragma once

// The file
#define PE_HEADERS_SIZE 0x1000
#define PE_SECTION_ALIGNMENT 0x1000
#define PE_FILE_ALIGNMENT 0x200
#define GLOBAL_OFFSET_TABLE_WORDS 10
#define HYP_VECTOR_ALIGNMENT 32

// Above the image, after its BSS
#define STARTUP_STACK_SIZE 0x1000
#define ARENA_SIZE 0x10000

// The kernel lies this far above the RAM base, with the section table directly below it.
#define PAYLOAD_BASE_OFFSET 0x8000
#define SECTION_TABLE_SIZE 0x4000

// The self-move puts the image this far above the kernel's end, rounded down to the alignment.
#define RELOCATION_GAP 0x900
#define RELOCATION_ALIGNMENT 0x100

// Under UEFI the kernel gets a region of this size, which begins this far above its RAM base.
#define KERNEL_RESERVE_OFFSET 0x3000
#define KERNEL_RESERVE_SIZE 0x2000000
#define KERNEL_REGION_ROOM (KERNEL_RESERVE_OFFSET + KERNEL_RESERVE_SIZE - PAYLOAD_BASE_OFFSET)

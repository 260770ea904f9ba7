@ What UEFI firmware sees: the headers of a PE32 application without imports or relocations.
@ File offsets and addresses in the loaded image are the same numbers.

#include "image/layout.h"

#define EFI_IMAGE_MACHINE_ARMTHUMB_MIXED        0x01C2
#define EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION     10
#define PE32_MAGIC                              0x010B
#define DATA_DIRECTORIES                        6

#define IMAGE_FILE_EXECUTABLE_IMAGE             0x0002
#define IMAGE_FILE_LINE_NUMS_STRIPPED           0x0004
#define IMAGE_FILE_32BIT_MACHINE                0x0100
#define IMAGE_FILE_DEBUG_STRIPPED               0x0200

#define IMAGE_SCN_CNT_CODE                      0x00000020
#define IMAGE_SCN_CNT_INITIALIZED_DATA          0x00000040
#define IMAGE_SCN_MEM_EXECUTE                   0x20000000
#define IMAGE_SCN_MEM_READ                      0x40000000
#define IMAGE_SCN_MEM_WRITE                     0x80000000

#define NOP_HINT                                0xE320F000

        .macro  pe_section name, start, virtual_size, stored_size, characteristics
0:      .ascii  "\name"
        .org    0b + 8
        .word   \virtual_size                   @ VirtualSize
        .word   \start                          @ VirtualAddress
        .word   \stored_size                    @ SizeOfRawData
        .word   \start                          @ PointerToRawData
        .word   0, 0                            @ PointerToRelocations, PointerToLinenumbers
        .short  0, 0                            @ NumberOfRelocations, NumberOfLinenumbers
        .word   \characteristics
        .endm

        .section .header.pe, "a"
        .global pe_header
pe_header:
        .ascii  "PE\0\0"

        .short  EFI_IMAGE_MACHINE_ARMTHUMB_MIXED @ Machine
        .short  2                               @ NumberOfSections
        .word   0                               @ TimeDateStamp
        .word   0                               @ PointerToSymbolTable
        .word   0                               @ NumberOfSymbols
        .short  .Lsections - .Loptional_header  @ SizeOfOptionalHeader
        @ Characteristics. With IMAGE_FILE_RELOCS_STRIPPED a loader would insist on ImageBase.
        .short  IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LINE_NUMS_STRIPPED | \
                IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DEBUG_STRIPPED

.Loptional_header:
        .short  PE32_MAGIC                      @ Magic
        .byte   2, 20                           @ linker version
        .word   pe_text_size                    @ SizeOfCode
        .word   pe_data_virtual_size            @ SizeOfInitializedData
        .word   0                               @ SizeOfUninitializedData
        .word   stub_image_entry                @ AddressOfEntryPoint
        .word   pe_text_start                   @ BaseOfCode
        .word   pe_data_start                   @ BaseOfData
        .word   0                               @ ImageBase
        .word   PE_SECTION_ALIGNMENT            @ SectionAlignment
        .word   PE_FILE_ALIGNMENT               @ FileAlignment
        .short  0, 0                            @ operating-system version
        .short  3, 0                            @ image version
        .short  0, 0                            @ subsystem version
        .word   0                               @ Win32VersionValue
        .word   pe_image_size                   @ SizeOfImage
        .word   PE_HEADERS_SIZE                 @ SizeOfHeaders
        .word   0                               @ CheckSum
        .short  EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION @ Subsystem
        .short  0                               @ DllCharacteristics
        .word   0, 0, 0, 0                      @ stack and heap, reserve and commit
        .word   0                               @ LoaderFlags
        .word   DATA_DIRECTORIES                @ NumberOfRvaAndSizes
        .space  DATA_DIRECTORIES * 8            @ signing fills in the certificate's

.Lsections:
        pe_section .text, pe_text_start, pe_text_size, pe_text_size, \
                (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ)
        pe_section .data, pe_data_start, pe_data_virtual_size, pe_data_stored_size, \
                (IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE)

        .word   NOP_HINT, NOP_HINT

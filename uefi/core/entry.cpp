#include "uefi/core/entry.h"

#include "uefi/core/boot_sequence.h"
#include "uefi/core/command_line.h"
#include "uefi/core/console.h"
#include "uefi/core/kernel_region.h"
#include "uefi/core/options.h"
#include "uefi/core/pages.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"

// The stub's options when the load options give none.
constexpr char DEFAULT_COMMAND_LINE[] = "";

EFI_STATUS fetch_and_parse_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                        const char*& command_line)
{
    int32_t size;
    pool_block line(load_options_to_command_line(image, size));
    if (line.get() == nullptr) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
        return EFI_OUT_OF_RESOURCES;
    }

    auto status = *line == '\0' ? parse_command_line_options(DEFAULT_COMMAND_LINE) : EFI_SUCCESS;
    if (!failed(status))
        status = parse_command_line_options(line.get());
    if (failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to parse options\n");
        return status;
    }
    command_line = line.pass_to_caller();
    return EFI_SUCCESS;
}

EFI_STATUS stub_image_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table)
{
    firmware_system_table = system_table;
    if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE)
        return EFI_INVALID_PARAMETER;

    EFI_LOADED_IMAGE_PROTOCOL* image;
    if (auto status = handle_protocol(image_handle, image); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to get loaded image protocol\n");
        return status;
    }

    const char* command_line;
    if (auto status = fetch_and_parse_command_line(*image, command_line); failed(status))
        return status;
    stub_print(MESSAGE_LEVEL_INFO "Booting Orvex Kernel...\n");

    kernel_area area;
    if (auto status = reserve_kernel_region(area); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to relocate kernel\n");
        return status;
    }

    auto status = run_boot_sequence(image_handle, *image, area.image_addr, command_line);
    free_pages_range(area.reserve_length, area.reserve_addr);
    return status;
}

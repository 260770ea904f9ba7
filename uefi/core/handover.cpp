#include "uefi/core/handover.h"

#include "lib/string.h"
#include "startup/second_entry.h"
#include "uefi/core/console.h"
#include "uefi/core/devicetree.h"
#include "uefi/core/exit_boot_services.h"
#include "uefi/core/pages.h"
#include "uefi/core/processor_state.h"
#include "uefi/core/settings.h"
#include "uefi/features/files.h"
#include "uefi/features/secure_boot.h"

namespace {

// libfdt computes the address of its buffer's end, which at 4 GiB would wrap to 0.
constexpr uint32_t NEW_DEVICETREE_LIMIT = NO_ADDRESS_LIMIT - EFI_PAGE_SIZE;

// No signature covers a devicetree file, and a devicetree can make a kernel do anything; so under
// Secure Boot it is not loaded. Having none is no failure.
bool load_devicetree_files(const EFI_LOADED_IMAGE_PROTOCOL& image, const char* command_line,
                           page_block& files)
{
    if (query_secure_boot_state() != SECURE_BOOT_STATE_DISABLED) {
        if (strstr(command_line, "dtb=") != nullptr)
            stub_print(MESSAGE_LEVEL_ERROR "ERROR: Ignoring DTB from command line.\n");
        return true;
    }

    uint32_t address, size;
    auto status =
        load_files_from_option(image, u"dtb=", NO_ADDRESS_LIMIT, NO_ADDRESS_LIMIT, &address, &size);
    if (failed(status) && status != EFI_NOT_READY) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to load device tree!\n");
        return false;
    }
    files.adopt(address, size);
    return true;
}

devicetree_source choose_source(const page_block& files)
{
    if (files.size() != 0) {
        stub_print(MESSAGE_LEVEL_INFO "Using DTB from command line\n");
        return {files.data(), files.size()};
    }

    uint32_t size = 0;
    const void* blob = find_firmware_devicetree(size);
    if (blob != nullptr)
        stub_print(MESSAGE_LEVEL_INFO "Using DTB from configuration table\n");
    else
        stub_print(MESSAGE_LEVEL_INFO "Generating empty DTB\n");
    return {blob, size};
}

// Boot services are gone: nothing can be printed or freed, and all that we hold is the kernel's.
[[noreturn]] void enter_kernel(const exit_callback_context& context, uint32_t image_addr)
{
    if (!novamap_flag)
        install_runtime_virtual_map(*context.memory_map, context.runtime);
    record_exit_processor_state();
    const void* tree = pointer_at(context.new_devicetree);
    startup_after_boot_services(image_addr, tree, devicetree_total_size(tree));
}

// Returns only on failure, having released the runtime map, the files and the new tree.
EFI_STATUS try_handover(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                        uint32_t image_addr, const char* command_line)
{
    exit_callback_context context;
    if (!novamap_flag) {
        if (auto status = allocate_runtime_map_buffer(context.runtime); failed(status)) {
            stub_print(MESSAGE_LEVEL_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
            return status;
        }
    }

    page_block files;
    if (!load_devicetree_files(image, command_line, files))
        return EFI_LOAD_ERROR;
    devicetree_source source = choose_source(files);

    stub_print(MESSAGE_LEVEL_INFO "Exiting boot services...\n");
    page_block tree;
    if (failed(tree.allocate_below(NEW_DEVICETREE_SIZE, NEW_DEVICETREE_LIMIT))) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
        return EFI_LOAD_ERROR;
    }
    if (!build_devicetree(tree.data(), source, command_line)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Unable to construct new device tree.\n");
        return EFI_LOAD_ERROR;
    }

    context.new_devicetree = tree.address();
    if (failed(leave_boot_services(image_handle, context, patch_memory_map_properties))) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Exit boot services failed.\n");
        return EFI_LOAD_ERROR;
    }
    enter_kernel(context, image_addr);
}

} // namespace

EFI_STATUS build_devicetree_and_enter_kernel(EFI_HANDLE image_handle,
                                             const EFI_LOADED_IMAGE_PROTOCOL& image,
                                             uint32_t image_addr, const char* command_line)
{
    auto status = try_handover(image_handle, image, image_addr, command_line);
    stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to update FDT and exit boot services\n");
    return status;
}

#include "uefi/core/boot_sequence.h"

#include "uefi/core/console.h"
#include "uefi/core/handover.h"
#include "uefi/core/pages.h"
#include "uefi/core/pool.h"
#include "uefi/core/processor_state.h"
#include "uefi/core/services.h"
#include "uefi/core/settings.h"
#include "uefi/features/graphics.h"
#include "uefi/features/initrd.h"
#include "uefi/features/random_seed.h"
#include "uefi/features/tpm_event_log.h"

namespace {

// Null when there is no display that the kernel could use.
framebuffer_info* set_up_graphics()
{
    UINTN handles_size = 0;
    if (locate_handles(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handles_size, nullptr) !=
        EFI_BUFFER_TOO_SMALL)
        return nullptr;

    framebuffer_info* info = create_framebuffer_info_table();
    if (info != nullptr &&
        failed(configure_graphics_output(*info, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handles_size))) {
        drop_framebuffer_info_table(info);
        return nullptr;
    }
    return info;
}

// The initrd has to lie in the memory that the kernel maps from the start.
uint32_t initrd_hard_limit(uint32_t image_addr)
{
    constexpr uint32_t BASE_ALIGN = 0x400000;
    constexpr uint32_t REACH = 0x20000000;
    uint32_t base = align_down(image_addr, BASE_ALIGN);
    return base <= NO_ADDRESS_LIMIT - REACH ? base + REACH : NO_ADDRESS_LIMIT;
}

// Firmware that publishes no table of runtime properties supports every service.
bool firmware_takes_virtual_map()
{
    auto* properties = static_cast<const EFI_RT_PROPERTIES_TABLE*>(
        find_configuration_table(EFI_RT_PROPERTIES_TABLE_GUID));
    return properties == nullptr ||
           properties->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP;
}

void publish_memreserve_table()
{
    pool_block<memreserve_record> record;
    if (failed(record.allocate(EfiLoaderData))) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to allocate memreserve entry!\n");
        return;
    }
    *record = {};
    if (failed(install_table(MEMRESERVE_CONFIG_TABLE_GUID, record.get()))) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to install memreserve config table!\n");
        return;
    }
    record.leave_to_kernel();
}

} // namespace

EFI_STATUS run_boot_sequence(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                             uint32_t image_addr, const char* command_line)
{
    if (auto status = check_processor_and_record_state(); failed(status))
        return status;

    // The kernel can do without any of these, so none of them stops the boot.
    framebuffer_info* graphics = set_up_graphics();
    publish_tpm_event_log();
    fetch_initrd(&image, NO_ADDRESS_LIMIT, initrd_hard_limit(image_addr), nullptr);
    install_rng_seed_table();
    if (!firmware_takes_virtual_map())
        novamap_flag = true;
    publish_memreserve_table();

    auto status = build_devicetree_and_enter_kernel(image_handle, image, image_addr, command_line);
    drop_framebuffer_info_table(graphics);
    return status;
}

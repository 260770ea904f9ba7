#include "uefi/core/exit_boot_services.h"

#include "lib/address.h"
#include "uefi/core/devicetree.h"
#include "uefi/core/pci_bus_master.h"
#include "uefi/core/services.h"
#include "uefi/core/settings.h"

EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, exit_callback_context& context,
                               exit_callback callback)
{
    if (disable_early_pci_dma_flag)
        stop_bridge_bus_mastering();

    memory_map_record* map;
    if (auto status = fetch_memory_map(map, map_use::published); failed(status))
        return status;
    if (auto status = callback(*map, context); failed(status)) {
        remove_table(EXIT_MEMORY_MAP_TABLE_GUID);
        free_pool(map);
        return status;
    }

    // Once the exit has been tried the firmware may be half gone, so the map is no longer undone.
    if (auto status = boot_services().ExitBootServices(image_handle, map->map_key);
        status != EFI_INVALID_PARAMETER)
        return status;

    // A firmware event changed the map after we had read it. The first attempt has stopped the
    // timers, so one more is enough.
    if (auto status = refresh_memory_map(*map); failed(status))
        return status;
    if (auto status = callback(*map, context); failed(status))
        return status;
    return boot_services().ExitBootServices(image_handle, map->map_key);
}

EFI_STATUS patch_memory_map_properties(memory_map_record& map, exit_callback_context& context)
{
    context.memory_map = &map;
    if (auto status = assign_runtime_virtual_addresses(map, context.runtime); failed(status))
        return status;
    return describe_memory_map(pointer_at(context.new_devicetree), map) ? EFI_SUCCESS
                                                                        : EFI_LOAD_ERROR;
}

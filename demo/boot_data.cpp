#include "demo/boot_data.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "demo/semihosting.h"
#include "lib/address.h"
#include "lib/byte_order.h"
#include "lib/devicetree.h"
#include "lib/memory.h"
#include "uefi/core/boot_sequence.h"
#include "uefi/core/memory_map.h"
#include "uefi/core/processor_state.h"
#include "uefi/features/framebuffer_info.h"
#include "uefi/features/initrd.h"
#include "uefi/features/random_seed.h"
#include "uefi/features/tpm_event_log.h"
#include "uefi/firmware/system_table.h"

namespace {

bool is_text(std::span<const char> value)
{
    auto is_visible = [](uint8_t byte) { return byte >= ' '; };
    return value.size() > 1 && value.back() == '\0' &&
           std::all_of(value.begin(), value.end() - 1, is_visible);
}

void report_property(const char* name, std::span<const char> value)
{
    print("  %-26s", name);
    if (std::string_view(name).ends_with("-seed")) {
        print(" (%u secret bytes)", value.size());
    } else if (is_text(value) && !std::string_view(name).starts_with("orvex,uefi-")) {
        print(" \"%s\"", value.data());
    } else {
        for (; value.size() >= sizeof(fdt32_t); value = value.subspan(sizeof(fdt32_t)))
            print(" 0x%08x", load_be32(value.data()));
    }
    print("\n");
}

// False for a table that the stub has not published.
bool describe_table(const EFI_GUID& guid, const void* table)
{
    if (guid == PROCESSOR_STATE_TABLE_GUID) {
        auto* state = static_cast<const processor_state_record*>(table);
        print("  processor state     cpsr 0x%08x, control 0x%08x at the exit\n", state->exit_cpsr,
              state->exit_control);
    } else if (guid == FRAMEBUFFER_INFO_TABLE_GUID) {
        auto* info = static_cast<const framebuffer_info*>(table);
        print("  framebuffer         %ux%u, %u bits, at 0x%08x\n", info->width_pixels,
              info->height_lines, info->bits_per_pixel, info->base_address_low);
    } else if (guid == EVENT_LOG_COPY_TABLE_GUID) {
        auto* log = static_cast<const event_log_copy_record*>(table);
        print("  TPM event log       %u bytes, format %u\n", log->log_size, log->log_format);
    } else if (guid == ORVEX_EFI_INITRD_MEDIA_GUID) {
        auto* initrd = static_cast<const initrd_location*>(table);
        print("  initrd              %u bytes at 0x%08x\n", initrd->initrd_size,
              initrd->initrd_address);
    } else if (guid == RNG_SEED_TABLE_GUID) {
        print("  random seed         %u bytes\n", static_cast<const rng_seed_record*>(table)->size);
    } else if (guid == MEMRESERVE_CONFIG_TABLE_GUID) {
        print("  memory reservation  at 0x%08x\n", address_of(table));
    } else if (guid == EXIT_MEMORY_MAP_TABLE_GUID) {
        auto* map = static_cast<const memory_map_record*>(table);
        print("  memory map          %u bytes, %u to a descriptor\n", map->memory_map_size,
              map->descriptor_size);
    } else {
        return false;
    }
    return true;
}

// The low 32 bits of a number in "/chosen"; 0 if it is not there.
uint32_t chosen_number(const void* tree, const char* name)
{
    int length;
    const void* value = fdt_getprop(tree, fdt_path_offset(tree, "/chosen"), name, &length);
    return value != nullptr && length >= 4 ? load_be32(static_cast<const char*>(value) + length - 4)
                                           : 0;
}

// SetVirtualAddressMap has made the pointers in the system table virtual, and our MMU is off.
uint32_t physical_address(const void* tree, uint32_t address)
{
    uint32_t map = chosen_number(tree, "orvex,uefi-mmap-start");
    uint32_t end = map + chosen_number(tree, "orvex,uefi-mmap-size");
    for (; map < end; map += chosen_number(tree, "orvex,uefi-mmap-desc-size")) {
        auto& range = *pointer_at<EFI_MEMORY_DESCRIPTOR>(map);
        if (range.Attribute & EFI_MEMORY_RUNTIME && address >= range.VirtualStart &&
            address - range.VirtualStart < range.NumberOfPages * EFI_PAGE_SIZE)
            return static_cast<uint32_t>(address - range.VirtualStart + range.PhysicalStart);
    }
    return address;
}

void report_configuration_tables(const void* tree, const EFI_SYSTEM_TABLE& system)
{
    print("Configuration tables\n");
    auto* tables = pointer_at<EFI_CONFIGURATION_TABLE>(
        physical_address(tree, address_of(system.ConfigurationTable)));
    uint32_t others = 0;
    for (const auto& entry : std::span(tables, system.NumberOfTableEntries))
        others += !describe_table(entry.VendorGuid, entry.VendorTable);
    print("  and %u of the firmware's own\n", others);
}

} // namespace

void report_boot_data(const void* tree)
{
    if (tree == nullptr || !is_word_aligned(tree) || fdt_check_header(tree) != 0)
        return;
    int chosen = fdt_path_offset(tree, "/chosen");
    if (chosen < 0)
        return;

    print("/chosen\n");
    int property, length;
    fdt_for_each_property_offset(property, tree, chosen)
    {
        const char* name;
        auto* value =
            static_cast<const char*>(fdt_getprop_by_offset(tree, property, &name, &length));
        if (value != nullptr)
            report_property(name, {value, static_cast<size_t>(length)});
    }

    if (uint32_t system_table = chosen_number(tree, "orvex,uefi-system-table"))
        report_configuration_tables(tree, *pointer_at<EFI_SYSTEM_TABLE>(system_table));
}

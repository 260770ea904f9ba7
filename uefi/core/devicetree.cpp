#include "uefi/core/devicetree.h"

#include "lib/address.h"
#include "lib/byte_order.h"
#include "lib/devicetree.h"
#include "uefi/core/console.h"
#include "uefi/core/services.h"

namespace {

constexpr int ROOT_NODE = 0;

// fdt_setprop to add a property, fdt_setprop_inplace to overwrite one.
using property_writer = int(void* tree, int node, const char* name, const void* value, int length);

struct node_writer {
    void* tree;
    int node;
    property_writer* write;

    bool one_cell(const char* name, uint32_t value) const
    {
        fdt32_t cell = cpu_to_fdt32(value);
        return write(tree, node, name, &cell, sizeof(cell)) == 0;
    }

    bool two_cells(const char* name, uint64_t value) const
    {
        fdt64_t cells = cpu_to_fdt64(value);
        return write(tree, node, name, &cells, sizeof(cells)) == 0;
    }
};

bool write_memory_map_properties(const node_writer& chosen, uint64_t start, memory_map_shape shape)
{
    return chosen.two_cells("orvex,uefi-mmap-start", start) &&
           chosen.one_cell("orvex,uefi-mmap-size", shape.size) &&
           chosen.one_cell("orvex,uefi-mmap-desc-size", shape.descriptor_size) &&
           chosen.one_cell("orvex,uefi-mmap-desc-ver", shape.descriptor_version);
}

bool copy_source(void* tree, devicetree_source source)
{
    if (fdt_check_header(source.blob) != 0) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Device Tree header not valid!\n");
        return false;
    }
    if (source.size < devicetree_total_size(source.blob)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Truncated device tree! foo!\n");
        return false;
    }
    // fdt_open_into takes the error for a reservation list without an end as a size to copy.
    return fdt_num_mem_rsv(source.blob) >= 0 &&
           fdt_open_into(source.blob, tree, NEW_DEVICETREE_SIZE) == 0;
}

bool create_empty_tree(void* tree)
{
    if (fdt_create_empty_tree(tree, NEW_DEVICETREE_SIZE) != 0)
        return false;
    node_writer root = {tree, fdt_path_offset(tree, "/"), fdt_setprop};
    root.one_cell("#address-cells", 2);
    root.one_cell("#size-cells", 2);
    return true;
}

// Under UEFI it is the memory map that says what is reserved.
void delete_reservations(void* tree)
{
    for (int count = fdt_num_mem_rsv(tree); count > 0; --count)
        fdt_del_mem_rsv(tree, count - 1);
}

bool fill_chosen(void* tree, const char* command_line)
{
    int node = fdt_subnode_offset(tree, ROOT_NODE, "chosen");
    if (node < 0)
        node = fdt_add_subnode(tree, ROOT_NODE, "chosen");
    if (node < 0)
        return false;

    // Without a command line, the source's own "bootargs" stands.
    if (command_line != nullptr && *command_line != '\0' &&
        fdt_setprop(tree, node, "bootargs", command_line,
                    static_cast<int>(strlen(command_line) + 1)) != 0)
        return false;

    // The memory map is not final until the exit; for now its properties only get their room.
    node_writer chosen = {tree, fdt_subnode_offset(tree, ROOT_NODE, "chosen"), fdt_setprop};
    return chosen.two_cells("orvex,uefi-system-table", address_of(firmware_system_table)) &&
           write_memory_map_properties(chosen, UINT64_MAX, {UINT32_MAX, UINT32_MAX, UINT32_MAX});
}

} // namespace

uint32_t devicetree_total_size(const void* blob)
{
    return load_be32(static_cast<const uint8_t*>(blob) + offsetof(fdt_header, totalsize));
}

const void* find_firmware_devicetree(uint32_t& size)
{
    const void* blob = find_configuration_table(EFI_DTB_TABLE_GUID);
    if (blob == nullptr)
        return nullptr;
    if (fdt_check_header(blob) != 0) {
        stub_print(MESSAGE_LEVEL_ERROR
                   "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
        return nullptr;
    }
    size = devicetree_total_size(blob);
    return blob;
}

bool build_devicetree(void* tree, devicetree_source source, const char* command_line)
{
    bool opened = source.size != 0 ? copy_source(tree, source) : create_empty_tree(tree);
    if (!opened)
        return false;
    delete_reservations(tree);
    if (!fill_chosen(tree, command_line))
        return false;
    fdt_pack(tree);
    return true;
}

bool describe_memory_map(void* tree, memory_map_record& map)
{
    node_writer chosen = {tree, fdt_path_offset(tree, "/chosen"), fdt_setprop_inplace};
    return chosen.node >= 0 &&
           write_memory_map_properties(
               chosen, address_of(&map.descriptor_at(0)),
               {map.memory_map_size, map.descriptor_size, map.descriptor_version});
}

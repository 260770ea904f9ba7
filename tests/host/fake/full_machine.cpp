/*
 * Equips a fake machine with files, tables, variables and devices, boots the stub on it and lists
 * what went wrong. The pool and page audits start from what is still allocated, take away what may
 * rightly stay and report the rest, so they hold for failed boots too. The handover audit needs an
 * entered kernel. Problems are gathered as texts and do not end the audit, so one run can show
 * several.
 */
#include "tests/host/fake/full_machine.h"

#include <algorithm>

#include "lib/address.h"
#include "lib/byte_order.h"
#include "lib/devicetree.h"
#include "uefi/features/random_seed.h"

namespace {

// audit_pages expects the stub's allocations to have just these sizes, 32 MiB and 2 MiB, so they
// must change together with the stub.
constexpr uint32_t KERNEL_REGION_SIZE = 0x2000000;
constexpr uint32_t DEVICETREE_SIZE = 0x200000;

bytes small_devicetree()
{
    bytes tree(512);
    fdt_create_empty_tree(tree.data(), tree.size());
    fdt_add_mem_rsv(tree.data(), 0x1000, 0x1000);
    // fdt_add_subnode returns the offset of the new node, which is where the property goes. The
    // 512 bytes leave room for both edits.
    fdt_setprop_string(tree.data(), fdt_add_subnode(tree.data(), 0, "chosen"), "bootargs", "old");
    return tree;
}

} // namespace

full_machine::full_machine()
    : display({make_mode(800, 600), make_mode(1024, 768, 0), make_mode(640, 480, 3),
               make_mode(1024, 768, 2, {0xF800, 0x07E0, 0x001F, 0})})
{
    own_volume.files = {{u"a", {bytes(4096, 'a')}},
                        {u"b", {bytes(100, 'b')}},
                        {u"tree", {small_devicetree()}},
                        {u"empty", {}}};
    other_volume.files = {{u"c", {bytes(5000, 'c')}}};
    bytes disk = device_path_node(1, 1, {1, 0});
    // The handle has the path of the disk alone, while "Disk(1)/c" adds a file node to it. Finding
    // the file thus takes both steps: the handle by the common part, then the name from the rest.
    firmware.set_device_path(other_device, disk);
    path_parser.paths = {{u"Disk(1)/c", disk + file_path_node(u"c")}, {u"Disk(1)", disk}};

    firmware.set_table(EFI_DTB_TABLE_GUID, firmware.memory.place(small_devicetree()));
    tpm.set_log(EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, {spec_id_event(), agile_event(bytes(7))});
    firmware.set_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
                       firmware.memory.place(little_endian_words({1, 0, 1, 0}) + agile_event({1})));
    // Unlike the tables placed above, this one is a pool block, so the stub may free it without a
    // violation, and audit_pool counts it among the tables.
    firmware.set_table(RNG_SEED_TABLE_GUID,
                       firmware.memory.allocate_pool(little_endian(8) + bytes(8, 3)));
    firmware.variables = {{u"RandomSeed", {RNG_SEED_TABLE_GUID, bytes(16, 2)}},
                          {u"SecureBoot", {EFI_GLOBAL_VARIABLE, {1}}},
                          {u"SetupMode", {EFI_GLOBAL_VARIABLE, {1}}}};
}

std::vector<std::string> full_machine::boot_and_audit()
{
    firmware.boot();
    // A copy, so that the audits add nothing to the firmware's own list.
    std::vector<std::string> problems = firmware.violations;
    if (firmware.open_objects != 0)
        problems.push_back("a file or an event is still open");
    if (!firmware.kernel && firmware.table(FRAMEBUFFER_TABLE) != 0)
        problems.push_back("a failed boot has left the framebuffer table");
    audit_pool(problems);
    audit_pages(problems);
    if (firmware.kernel)
        audit_handover(problems);
    return problems;
}

// Beside the tables, only the command line may stay; and after the exit, the runtime map.
void full_machine::audit_pool(std::vector<std::string>& problems) const
{
    size_t others = firmware.memory.pool.size();
    for (const EFI_CONFIGURATION_TABLE& entry : firmware.tables())
        others -= firmware.memory.pool.count(address_of(entry.VendorTable));
    // count() includes calls that were made to fail, so both flags tell how far the stub came and
    // not whether the call succeeded.
    bool has_line = firmware.count("GetMemoryMap") != 0;
    bool has_runtime_map = firmware.count("SetVirtualAddressMap") != 0;
    // The count must match exactly, so a block freed too early shows as well as a leak. With 6
    // live blocks of which 4 are tables, 2 are left, which is right if both calls were made.
    if (others != size_t{has_line} + has_runtime_map)
        problems.push_back(std::to_string(others) + " pool blocks beside the tables are left");
}

// The initrd stays in any case. The kernel also gets its region, its devicetree and that one's
// file.
void full_machine::audit_pages(std::vector<std::string>& problems) const
{
    std::map<uint64_t, uint64_t> runs = firmware.memory.pages;
    auto strike_off = [&](const char* what, uint32_t address, uint32_t size) {
        // A run must start at the address and end at the rounded size: 5000 bytes take 0x2000. For
        // an unknown address, operator[] makes an entry with end 0, which fails the test and is
        // erased below.
        if (size != 0 && runs[address] != address + align_up(size, EFI_PAGE_SIZE))
            problems.push_back(std::string(what) + " is not allocated as it should be");
        runs.erase(address);
    };

    if (bytes initrd = firmware.table_content(INITRD_TABLE); !initrd.empty())
        strike_off("the initrd", load_le32(&initrd[0]), load_le32(&initrd[4]));
    if (firmware.kernel) {
        strike_off("the kernel region", firmware.kernel->payload_address - 0x5000,
                   KERNEL_REGION_SIZE);
        strike_off("the devicetree", firmware.kernel->devicetree, DEVICETREE_SIZE);
        // One more run may stay if it begins with the devicetree magic, which is stored
        // big-endian: the file that the devicetree was read from.
        if (runs.size() == 1 && load_be32(pointer_at(runs.begin()->first)) == FDT_MAGIC)
            runs.clear();
    }
    if (!runs.empty())
        problems.push_back("the pages at " + hex(runs.begin()->first) + " are left");
}

void full_machine::audit_handover(std::vector<std::string>& problems) const
{
    handover_view view = firmware.handover();
    for (const std::string& problem : view.problems(firmware.table(MEMORY_MAP_TABLE)))
        problems.push_back(problem);
    if (view.devicetree().size() != firmware.kernel->devicetree_size)
        problems.push_back("the devicetree's size is wrong");
    if (view.memory_map().size() != firmware.memory.memory_map().size())
        problems.push_back("the memory map is not the final one");
    // The fake registers keep their values during a boot, so both pairs in the table must be
    // equal.
    if (firmware.table_content(PROCESSOR_STATE_TABLE) !=
        little_endian_words({firmware.cpsr, firmware.sctlr, firmware.cpsr, firmware.sctlr}))
        problems.push_back("the processor state is wrong");

    size_t index = 0;
    for (const mapped_range& range : view.memory_map()) {
        if (!range.is_runtime)
            continue;
        // Without the call, addresses stay physical. With a recorded map, its entries are taken in
        // the order of the runtime ranges. If the call was made but no map was recorded, the
        // kernel must find UINT64_MAX.
        uint64_t expected = firmware.count("SetVirtualAddressMap") == 0 ? range.physical_start
                            : firmware.virtual_map ? firmware.virtual_map->at(index++).VirtualStart
                                                   : UINT64_MAX;
        if (range.virtual_start != expected)
            problems.push_back("kernel and firmware disagree on a virtual address");
    }
}

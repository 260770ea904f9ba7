// The UEFI path under EDK2 and U-Boot.
#include "tests/boot/uefi_boot.h"
#include "tests/guest/guest.h"

using testing::HasSubstr;

namespace {

void expect_virtual_map(const uefi_boot& boot, bool installed)
{
    uint64_t next_free = 0x20000000;
    for (const mapped_range& range : boot.view().memory_map()) {
        if (!range.is_runtime)
            continue;
        if (installed) {
            EXPECT_LT(range.virtual_start - next_free, 0x200000);
            EXPECT_EQ(range.virtual_start % 0x10000, range.physical_start % 0x10000);
        } else {
            EXPECT_EQ(range.virtual_start, range.physical_start);
        }
        next_free = range.virtual_start + range.size;
    }
    EXPECT_NE(next_free, 0x20000000);
}

TEST(uefi_path, edk2_starts_it_directly)
{
    uefi_boot boot(edk2() + direct_kernel("root=/dev/vda"));
    boot.expect_handover();
    EXPECT_EQ(boot.stub_messages(), "Booting Orvex Kernel...\n"
                                    "Entering in SVC mode with MMU enabled\n"
                                    "Using DTB from configuration table\n"
                                    "Exiting boot services...\n");
    EXPECT_EQ(boot.view().text_property("/chosen", "bootargs"), "root=/dev/vda");
    EXPECT_EQ(boot.view().text_property("/psci", "method"), "hvc");
    expect_virtual_map(boot, true);
}

TEST(uefi_path, edk2_starts_it_from_a_disk)
{
    uefi_boot boot(edk2() + fat_disk({{"EFI/BOOT/BOOTARM.EFI", demo_image().content}}));
    boot.expect_handover();
}

TEST(uefi_path, options_change_the_console_and_the_virtual_map)
{
    uefi_boot quiet(edk2() + direct_kernel("quiet efi=novamap"));
    quiet.expect_handover();
    EXPECT_EQ(quiet.stub_messages(), "");
    expect_virtual_map(quiet, false);

    uefi_boot debug(edk2() + direct_kernel("efi=debug"));
    debug.expect_handover();
    EXPECT_THAT(debug.stub_messages(),
                HasSubstr("DEBUG: image addr == " + hex(debug.reported("address"))));
}

TEST(uefi_path, u_boot_starts_it_in_supervisor_and_in_hyp_mode)
{
    for (uint32_t mode : {SUPERVISOR, HYP}) {
        for (std::string options : {"console=ttyAMA0", "efi=novamap"}) {
            uefi_boot boot(u_boot() + fat_disk({{"image.efi", demo_image().content}}),
                           virt(mode == HYP ? "virtualization=on" : ""));
            boot.start_from_u_boot(options);
            boot.expect_handover(mode);
            EXPECT_THAT(boot.stub_messages(),
                        HasSubstr(mode == HYP ? "in HYP mode with MMU enabled"
                                              : "in SVC mode with MMU enabled"));
            EXPECT_EQ(boot.view().text_property("/chosen", "bootargs"), options);
            expect_virtual_map(boot, options != "efi=novamap");
        }
    }
}

TEST(uefi_path, a_bridge_stops_mastering_only_when_asked)
{
    constexpr uint32_t BRIDGE_COMMAND =
        0x3F000000 + (3 << 15) + 4; // in the PCI configuration space
    boot_image image = make_image(guest_program("peek_kernel", {BRIDGE_COMMAND}));
    for (auto [options, master] : {std::pair{"", 4}, {"efi=disable_early_pci_dma", 0}}) {
        uefi_boot boot(edk2() + direct_kernel(options, image.path) +
                           " -device pci-bridge,chassis_nr=1,id=bridge,addr=3"
                           " -device virtio-rng-pci,bus=bridge,addr=1",
                       virt("highmem=off"));
        ASSERT_EQ(boot.wait_for_exit(), 0);
        EXPECT_EQ(boot.word(0x40008000 + GUEST_RESULTS) & 6, 2 | master) << options;
    }
}

} // namespace

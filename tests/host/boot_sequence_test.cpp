#include "uefi/core/boot_sequence.h"

#include "tests/host/fake/full_machine.h"
#include "tests/host/stub_test.h"

namespace {

const std::string BOOTING = "Booting Orvex Kernel...";
const std::string ENTERING = "Entering in SVC mode with MMU enabled";

// Calls of a boot on a bare machine, in their order. The fourth pool block is a memory map.
constexpr failing_call ALLOCATE_COMMAND_LINE = {"AllocatePool", 1};
constexpr failing_call ALLOCATE_DEFAULT_LINE_COPY = {"AllocatePool", 2};
constexpr failing_call ALLOCATE_COMMAND_LINE_COPY = {"AllocatePool", 3};
constexpr failing_call ALLOCATE_KERNEL_REGION = {"AllocatePages", 1};
constexpr failing_call ALLOCATE_PROCESSOR_STATE = {"AllocatePool", 5};
constexpr failing_call INSTALL_PROCESSOR_STATE = {"InstallConfigurationTable", 1};
constexpr failing_call ALLOCATE_MEMRESERVE = {"AllocatePool", 6};
constexpr failing_call INSTALL_MEMRESERVE = {"InstallConfigurationTable", 2};

TEST(boot_sequence, a_bare_machine_reaches_the_kernel)
{
    checked_firmware firmware;
    firmware.boot();
    ASSERT_TRUE(firmware.kernel);
    EXPECT_EQ(firmware.kernel->payload_address, FAKE_RAM_START + 0x8000);
    EXPECT_EQ(firmware.console(),
              messages({BOOTING, ENTERING, "Generating empty DTB", "Exiting boot services..."}));
    EXPECT_EQ(firmware.table_content(MEMRESERVE_TABLE), bytes(16));
    EXPECT_EQ(firmware.tables().size(), 3);
}

TEST(boot_sequence, a_full_machine_gets_its_tables_in_order_and_in_the_right_memory)
{
    full_machine machine;
    machine.firmware.set_load_options(u"initrd=a");
    EXPECT_THAT(machine.boot_and_audit(), IsEmpty());

    std::vector<std::pair<std::string, uint32_t>> published;
    for (const EFI_CONFIGURATION_TABLE& entry : machine.firmware.tables()) {
        const auto& pool = machine.firmware.memory.pool;
        if (auto block = pool.find(address_of(entry.VendorTable)); block != pool.end())
            published.emplace_back(guid_text(&entry.VendorGuid), block->second.type);
    }
    using testing::Pair;
    EXPECT_THAT(published,
                ElementsAre(Pair(PROCESSOR_STATE_TABLE, 2), Pair(FRAMEBUFFER_TABLE, 9),
                            Pair(EVENT_LOG_TABLE, 9), Pair(INITRD_TABLE, 2), Pair(SEED_TABLE, 9),
                            Pair(MEMRESERVE_TABLE, 2), Pair(MEMORY_MAP_TABLE, 9)));
}

TEST(boot_sequence, a_bad_signature_is_refused_without_a_single_call)
{
    checked_firmware firmware;
    firmware.system_table->Hdr.Signature ^= uint64_t{1} << 40;
    EXPECT_EQ(firmware.boot(), EFI_INVALID_PARAMETER);
    EXPECT_THAT(firmware.calls, IsEmpty());
}

TEST(boot_sequence, an_early_failure_says_why_and_leaves_at_most_the_command_line)
{
    struct {
        failing_call failure;
        EFI_STATUS status;
        size_t blocks_left;
        std::string console;
    } cases[] = {
        {{"HandleProtocol"},
         EFI_DEVICE_ERROR,
         0,
         messages({"ERROR: Failed to get loaded image protocol"})},
        {ALLOCATE_COMMAND_LINE, EFI_OUT_OF_RESOURCES, 0,
         messages({"ERROR: getting command line via LOADED_IMAGE_PROTOCOL"})},
        {ALLOCATE_DEFAULT_LINE_COPY, EFI_DEVICE_ERROR, 0,
         messages({"ERROR: Failed to parse options"})},
        {ALLOCATE_COMMAND_LINE_COPY, EFI_DEVICE_ERROR, 0,
         messages({"ERROR: Failed to parse options"})},
        {ALLOCATE_KERNEL_REGION, EFI_NOT_FOUND, 1,
         messages({BOOTING, "ERROR: Unable to allocate memory for uncompressed kernel.",
                   "ERROR: Failed to relocate kernel"})},
        {ALLOCATE_PROCESSOR_STATE, EFI_DEVICE_ERROR, 1,
         messages({BOOTING, ENTERING, "ERROR: allocate_pool() failed"})},
        {INSTALL_PROCESSOR_STATE, EFI_DEVICE_ERROR, 1,
         messages({BOOTING, ENTERING, "ERROR: install_configuration_table() failed"})},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.failure);
        checked_firmware firmware;
        row.failure.plan(firmware);
        EXPECT_EQ(firmware.boot(), row.status);
        EXPECT_EQ(firmware.console(), row.console);
        EXPECT_EQ(firmware.memory.pool.size(), row.blocks_left);
        EXPECT_TRUE(firmware.memory.pages.empty() && firmware.tables().empty());
    }
}

TEST(boot_sequence, only_a_core_with_lpae_boots)
{
    for (uint32_t vmsa = 0; vmsa < 16; ++vmsa) {
        SCOPED_TRACE(vmsa);
        checked_firmware firmware;
        firmware.id_mmfr0 = 0x10201100 | vmsa;
        bool has_lpae = vmsa >= 5 && vmsa <= 7;
        ASSERT_EQ(firmware.boot(), has_lpae ? EFI_SUCCESS : EFI_UNSUPPORTED);
        if (has_lpae)
            continue;
        EXPECT_EQ(
            firmware.console(),
            messages({BOOTING, ENTERING, "ERROR: This LPAE kernel is not supported by your CPU"}));
        EXPECT_TRUE(firmware.memory.pages.empty() && firmware.tables().empty());
        EXPECT_EQ(firmware.memory.pool.size(), 1);
    }
}

TEST(boot_sequence, the_recorded_control_register_is_that_of_the_mode_and_the_moment)
{
    struct {
        uint32_t cpsr, control;
        const char* message;
    } cases[] = {
        {0x15A, 0x1005, "Entering in HYP mode with MMU enabled"},
        {0x15F, 0x5078, "Entering in SVC mode with MMU disabled"},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        firmware.cpsr = row.cpsr;
        firmware.hsctlr = 0x1005;
        firmware.sctlr = 0x5078;
        firmware.on_exit = [&] { // it masks IRQ and turns the instruction cache off
            firmware.cpsr |= 0x80;
            firmware.hsctlr &= ~0x1000;
            firmware.sctlr &= ~0x1000;
        };
        firmware.boot();
        EXPECT_THAT(firmware.console(), HasSubstr(row.message));
        EXPECT_EQ(
            firmware.table_content(PROCESSOR_STATE_TABLE),
            little_endian_words({row.cpsr, row.control, row.cpsr | 0x80, row.control & ~0x1000}));
    }
}

TEST(boot_sequence, the_initrd_stays_within_512_mib_of_the_kernel_and_the_limit_never_wraps)
{
    for (auto [image_addr, highest] : {std::pair{0x40208000u, 0x5FFFFFFFu},
                                       {0xDFC08000, 0xFFBFFFFF},
                                       {0xE0008000, 0xFFFFFFFF},
                                       {0xF0008000, 0xFFFFFFFF}}) {
        for (bool from_provider : {true, false}) {
            checked_firmware firmware;
            fake_volume volume;
            volume.files[u"a"] = {bytes(10)};
            firmware.set_load_options(u"initrd=a");
            std::optional<fake_initrd_provider> provider;
            if (from_provider)
                provider.emplace(bytes(10));
            firmware.run([&, address = image_addr] {
                return run_boot_sequence(firmware.image_handle, firmware.image, address, "");
            });
            EXPECT_EQ(firmware.page_limits.at(0), highest) << hex(image_addr);
        }
    }
}

TEST(boot_sequence, no_virtual_map_is_set_where_the_firmware_says_it_cannot)
{
    for (auto [supported, calls] : {std::pair{0x3F7F, 0}, {0x0080, 1}}) {
        checked_firmware firmware;
        firmware.set_table(
            make_guid(0xEB66918A, 0x7EEF, 0x402A, 0x842E, 0x931D21C38AE9),
            firmware.memory.place(little_endian(0x80001) + little_endian(supported)));
        EXPECT_EQ(firmware.boot(), EFI_SUCCESS);
        EXPECT_EQ(firmware.count("SetVirtualAddressMap"), calls);
    }
}

TEST(boot_sequence, goes_on_without_a_memory_reservation_table)
{
    std::pair<failing_call, const char*> cases[] = {
        {ALLOCATE_MEMRESERVE, "ERROR: Failed to allocate memreserve entry!"},
        {INSTALL_MEMRESERVE, "ERROR: Failed to install memreserve config table!"},
    };
    for (const auto& [failure, message] : cases) {
        checked_firmware firmware;
        failure.plan(firmware);
        EXPECT_EQ(firmware.boot(), EFI_SUCCESS);
        EXPECT_THAT(firmware.console(), HasSubstr(messages({message})));
        EXPECT_EQ(firmware.table(MEMRESERVE_TABLE), 0);
    }
}

// Fails the first firmware call of a boot, then the second, and so on through the last.
void sweep(const std::function<std::shared_ptr<void>(full_machine&)>& set_up)
{
    for (EFI_STATUS status : {EFI_DEVICE_ERROR, EFI_NOT_FOUND, EFI_OUT_OF_RESOURCES}) {
        size_t failing = 0, calls, reached = 0;
        do {
            full_machine machine;
            std::shared_ptr<void> extra_device = set_up(machine);
            machine.firmware.fail("", ++failing, status);
            std::vector<std::string> problems = machine.boot_and_audit();
            calls = machine.firmware.calls.size();
            reached += machine.firmware.kernel.has_value();
            ASSERT_THAT(problems, IsEmpty())
                << "call " << failing << ", "
                << machine.firmware.calls.at(std::min(failing, calls) - 1) << "\n"
                << machine.firmware.console();
        } while (failing <= calls);
        EXPECT_GT(reached, 50);
        EXPECT_GT(failing - reached, 10);
    }
}

TEST(fault_sweep, with_files_a_mode_listing_and_a_stale_key)
{
    sweep([](full_machine& machine) {
        machine.firmware.set_load_options(u"efi=debug,disable_early_pci_dma video=efifb:list "
                                          u"dtb=tree initrd=a initrd=Disk(1)/c initrd=b");
        machine.firmware.key_pressed = true;
        machine.firmware.stale_map_keys = 1;
        return nullptr;
    });
}

TEST(fault_sweep, with_an_initrd_provider_a_mode_change_and_secure_boot)
{
    sweep([](full_machine& machine) {
        machine.firmware.set_load_options(u"efi=novamap video=efifb:auto dtb=tree initrd=a");
        machine.firmware.variables.erase(u"SetupMode");
        return std::make_shared<fake_initrd_provider>(sample_data(9000));
    });
}

} // namespace

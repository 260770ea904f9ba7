/*
 * Holds the state of one fake firmware, and stands in for the processor registers and the kernel
 * entry that the stub links against. The free functions reach that state through one pointer,
 * which the constructor sets and the destructor clears, so they work only while an object lives.
 * enter() logs a service call, checks it against the exit and picks a planned failure. run() sets
 * the jump point to which the fake kernel entry returns, so that entry may be reached only below
 * run() or boot().
 */
#include "tests/host/fake/firmware.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <tuple>

#include "lib/address.h"
#include "startup/second_entry.h"
#include "tests/host/fake/services.h"
#include "uefi/core/entry.h"
#include "uefi/core/processor_registers.h"
#include "uefi/core/processor_state.h"
#include "uefi/core/services.h"
#include "uefi/core/settings.h"
#include "uefi/features/files.h"
#include "uefi/features/graphics_option.h"

namespace {

fake_firmware* current;
std::jmp_buf kernel_entered;

// The first call saves the variables as loading left them and later calls write that copy back, so
// no flag or cached pointer passes from one firmware to the next. The copy is right only if no
// stub code has run before the first firmware is made.
void reload_stub_variables()
{
    auto variables =
        std::tie(message_level_threshold, noinitrd_flag, novamap_flag, nokaslr_flag,
                 disable_early_pci_dma_flag, nochunk_flag, efi_cleared_flag, framebuffer_option,
                 path_parser_protocol_cache, processor_state_table);
    // Taking the values by copy matters: a copied tuple of references would follow the variables
    // and restore nothing.
    static const auto as_loaded =
        std::apply([](auto... values) { return std::tuple(values...); }, variables);
    variables = as_loaded;
}

} // namespace

// ---- What the stub is linked against in place of the processor, the start-up and the payload

extern "C" {
uint8_t payload_size_word[4];
}

uint32_t read_cpsr()
{
    return current->cpsr;
}

uint32_t read_sctlr()
{
    return current->sctlr;
}

uint32_t read_hsctlr()
{
    // The low five bits of the CPSR are the mode, and 0x1A is HYP. The default 0x600001D3 gives
    // 0x13, so a read is a violation unless a test changes cpsr.
    if ((current->cpsr & 0x1F) != 0x1A)
        current->violations.push_back("HSCTLR read outside HYP mode");
    return current->hsctlr;
}

uint32_t read_midr()
{
    return 0x412FC0F1;
}

uint32_t read_id_mmfr0()
{
    return current->id_mmfr0;
}

void startup_after_boot_services(uint32_t payload_address, const void* devicetree, uint32_t size)
{
    if (!current->exited)
        current->violations.push_back("the kernel was entered with boot services running");
    current->kernel = {payload_address, address_of(devicetree), size};
    std::longjmp(kernel_entered, 1); // as on the board, no destructor runs
}

// ---- The firmware

fake_firmware& the_firmware()
{
    return *current;
}

fake_firmware::fake_firmware()
{
    current = this;
    system_table = static_cast<EFI_SYSTEM_TABLE*>(memory.place(bytes(sizeof(EFI_SYSTEM_TABLE))));
    fake_services::connect(*this);

    image_handle = new_handle();
    image.DeviceHandle = new_handle();
    install_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);
    set_kernel_size(0x100000);

    reload_stub_variables();
    // Lets run() call a piece of the stub without its entry point. boot() clears this again, so
    // that the entry has to set it by itself.
    firmware_system_table = system_table;
}

fake_firmware::~fake_firmware()
{
    current = nullptr;
}

void fake_firmware::set_load_options(std::u16string_view options)
{
    // The size is in bytes and no terminator is stored: u"ab" gives 4, and reading a third unit
    // traps in the gap behind the block.
    image.LoadOptionsSize = options.size() * sizeof(char16_t);
    image.LoadOptions =
        static_cast<char16_t*>(memory.place(bytes_at(options.data(), image.LoadOptionsSize)));
}

void fake_firmware::set_kernel_size(uint32_t size)
{
    memcpy(payload_size_word, &size, sizeof(size));
}

void fake_firmware::set_table(const EFI_GUID& guid, void* table)
{
    std::erase_if(table_list, [&](const auto& entry) { return entry.VendorGuid == guid; });
    if (table != nullptr)
        table_list.push_back({guid, table});
    table_list.shrink_to_fit(); // so that a stale pointer to the array traps
    // The array may have moved, so the pointer and the count are renewed after each change,
    // removals included.
    system_table->ConfigurationTable = table_list.data();
    system_table->NumberOfTableEntries = table_list.size();
    ++memory.map_key;
}

EFI_HANDLE fake_firmware::new_handle()
{
    // Handles are the numbers 1, 2 and so on: never null, and not to be dereferenced.
    return reinterpret_cast<EFI_HANDLE>(++handles_made);
}

void fake_firmware::install_protocol(EFI_HANDLE handle, const EFI_GUID& guid, void* interface)
{
    protocols.push_back({handle, guid, interface});
}

void fake_firmware::set_device_path(EFI_HANDLE handle, const bytes& path)
{
    device_paths[handle] = path;
}

void fake_firmware::fail(const std::string& call, int occurrence, EFI_STATUS status)
{
    failures.push_back({call, occurrence, status});
}

EFI_STATUS fake_firmware::enter(const std::string& call)
{
    calls.push_back(call);
    // SetVirtualAddressMap is valid only after the exit and every other service only before it, so
    // the call is wrong when the two sides differ. It is logged even so, but uses up no planned
    // failure.
    if (exited != (call == "SetVirtualAddressMap")) {
        violations.push_back(call + (exited ? " after the exit" : " before the exit"));
        return EFI_UNSUPPORTED;
    }
    EFI_STATUS status = EFI_SUCCESS;
    for (planned_failure& failure : failures) {
        // The counter drops only on a matching call. With occurrence 2 it goes to 1, then to 0,
        // which fails that call, and then below 0, so it strikes once. If several strike together,
        // the last one planned sets the status.
        if ((failure.call.empty() || failure.call == call) && --failure.calls_to_go == 0)
            status = failure.status;
    }
    return status;
}

int fake_firmware::count(const std::string& call) const
{
    return std::count(calls.begin(), calls.end(), call);
}

std::string fake_firmware::console() const
{
    std::string text;
    for (const std::u16string& write : console_writes)
        text.append(write.begin(), write.end());
    std::erase(text, '\r');
    return text;
}

uint32_t fake_firmware::table(std::string_view guid) const
{
    for (const EFI_CONFIGURATION_TABLE& entry : table_list) {
        if (guid_text(&entry.VendorGuid) == guid)
            return address_of(entry.VendorTable);
    }
    return 0;
}

bytes fake_firmware::table_content(std::string_view guid) const
{
    uint32_t address = table(guid);
    // The length comes from the pool entry, so the table must be a live pool block. For one made
    // with place(), at() throws.
    return address != 0 ? bytes_at(pointer_at(address), memory.pool.at(address).size) : bytes();
}

EFI_STATUS fake_firmware::run(const std::function<EFI_STATUS()>& stub)
{
    // setjmp gives 0 at first and 1 when the fake kernel entry jumps back, with "kernel" already
    // filled in.
    if (setjmp(kernel_entered) != 0)
        return EFI_SUCCESS;
    EFI_STATUS status = stub();
    if (!failed(status))
        violations.push_back("the stub returned with success");
    return status;
}

EFI_STATUS fake_firmware::boot()
{
    firmware_system_table = nullptr;
    return run([this] { return stub_image_entry(image_handle, system_table); });
}

handover_view fake_firmware::handover() const
{
    auto read = [](uint32_t address, uint32_t size) { return bytes_at(pointer_at(address), size); };
    // value() throws if the kernel was not entered, so check "kernel" first.
    return {read, kernel.value().devicetree};
}

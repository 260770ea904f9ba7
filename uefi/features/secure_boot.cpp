#include "uefi/features/secure_boot.h"

#include "uefi/core/console.h"
#include "uefi/core/services.h"

namespace {

EFI_STATUS read_byte_variable(const char16_t* name, const EFI_GUID& vendor, uint8_t& value,
                              uint32_t* attributes = nullptr)
{
    UINTN size = sizeof(value);
    return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

// The machine's owner can have a first-stage loader turn validation off, which it then says in a
// volatile variable. A non-volatile one could have been left behind by any operating system.
bool owner_disabled_validation()
{
    uint8_t state;
    uint32_t attributes;
    return !failed(read_byte_variable(u"MokSBStateRT", MOK_SB_STATE_VARIABLE_GUID, state,
                                      &attributes)) &&
           !(attributes & EFI_VARIABLE_NON_VOLATILE) && state == 1;
}

} // namespace

secure_boot_state query_secure_boot_state()
{
    uint8_t secure_boot;
    auto status = read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
    if (status == EFI_NOT_FOUND)
        return SECURE_BOOT_STATE_DISABLED;
    if (failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
        return SECURE_BOOT_STATE_UNKNOWN;
    }

    uint8_t setup_mode = 0;
    read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode);
    if (secure_boot == 0 || setup_mode == 1 || owner_disabled_validation())
        return SECURE_BOOT_STATE_DISABLED;

    stub_print(MESSAGE_LEVEL_INFO "UEFI Secure Boot is enabled.\n");
    return SECURE_BOOT_STATE_ENABLED;
}

// A UEFI application that turns Secure Boot on, with the signed updates in three files beside it.
#include "decompress/halt.h"
#include "lib/address.h"
#include "uefi/core/console.h"
#include "uefi/core/entry.h"
#include "uefi/core/services.h"
#include "uefi/features/files.h"

namespace {

// Non-volatile, visible to boot and runtime services, written with time-based authentication.
constexpr uint32_t KEY_ATTRIBUTES = 0x27;

NAMED_GUID(EFI_IMAGE_SECURITY_DATABASE_GUID, 0xD719B2CB, 0x3D3A, 0x4596, 0xA3BC, 0xDAD00E67656F);

bool enrol(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view option, const char16_t* name,
           const EFI_GUID& vendor)
{
    uint32_t address, size;
    return !failed(
               load_files_from_option(image, option, UINT32_MAX, UINT32_MAX, &address, &size)) &&
           !failed(runtime_services().SetVariable(name, &vendor, KEY_ATTRIBUTES, size,
                                                  pointer_at(address)));
}

} // namespace

EFI_STATUS stub_image_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table)
{
    firmware_system_table = system_table;
    EFI_LOADED_IMAGE_PROTOCOL* loaded;
    if (auto status = handle_protocol(image_handle, loaded); failed(status))
        return status;

    constexpr char16_t FILES[] = u"1=db.auth 2=KEK.auth 3=PK.auth";
    EFI_LOADED_IMAGE_PROTOCOL image = *loaded;
    image.LoadOptions = FILES;
    image.LoadOptionsSize = sizeof(FILES);

    // The platform key ends setup mode, so it comes last.
    bool done = enrol(image, u"1=", u"db", EFI_IMAGE_SECURITY_DATABASE_GUID) &&
                enrol(image, u"2=", u"KEK", EFI_GLOBAL_VARIABLE) &&
                enrol(image, u"3=", u"PK", EFI_GLOBAL_VARIABLE);
    stub_print("Keys %s. End of enrolment.\n", done ? "enrolled" : "refused");

    // The firmware would go on to write variables, and the test is about to cut the power.
    system_halted("enrolment over");
}

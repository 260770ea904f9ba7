#include "uefi/features/initrd.h"

#include "uefi/core/console.h"
#include "uefi/core/pages.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"
#include "uefi/core/settings.h"
#include "uefi/features/files.h"
#include "uefi/features/tpm_measurement.h"
#include "uefi/firmware/file.h"

struct vendor_media_path {
    VENDOR_DEVICE_PATH vendor;
    EFI_DEVICE_PATH_PROTOCOL end;
};
static_assert(sizeof(vendor_media_path) == 24);

extern constexpr vendor_media_path INITRD_MEDIA_DEVICE_PATH = {
    {{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
     ORVEX_EFI_INITRD_MEDIA_GUID},
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof(EFI_DEVICE_PATH_PROTOCOL), 0}},
};

namespace {

struct loaded_initrd {
    page_block pages;
    uint32_t size = 0; // as its source reported it, which may be less than was allocated
};

// EFI_NOT_FOUND sends the caller on to the load options.
EFI_STATUS load_from_device_path(uint32_t limit, loaded_initrd& initrd)
{
    const EFI_DEVICE_PATH_PROTOCOL* path = &INITRD_MEDIA_DEVICE_PATH.vendor.Header;
    EFI_LOAD_FILE2_PROTOCOL* provider;
    if (auto status = locate_protocol_on_path(path, provider); failed(status))
        return status;

    if (provider->LoadFile(provider, path, false, &initrd.size, nullptr) != EFI_BUFFER_TOO_SMALL)
        return EFI_LOAD_ERROR;
    if (auto status = initrd.pages.allocate_below(initrd.size, limit); failed(status))
        return status;
    if (failed(provider->LoadFile(provider, path, false, &initrd.size, initrd.pages.data())))
        return EFI_LOAD_ERROR;

    stub_print(MESSAGE_LEVEL_INFO "Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path\n");
    if (initrd.size != 0 &&
        !failed(measure_into_tpm(initrd.pages.address(), initrd.size, TAGGED_EVENT_INITRD)))
        stub_print(MESSAGE_LEVEL_INFO "Measured initrd data into PCR 9\n");
    return EFI_SUCCESS;
}

EFI_STATUS load_from_options(const EFI_LOADED_IMAGE_PROTOCOL& image, uint32_t soft_limit,
                             uint32_t hard_limit, loaded_initrd& initrd)
{
    uint32_t address;
    if (auto status = load_files_from_option(image, u"initrd=", soft_limit, hard_limit, &address,
                                             &initrd.size);
        failed(status))
        return status;
    initrd.pages.adopt(address, initrd.size);
    stub_print(MESSAGE_LEVEL_INFO "Loaded initrd from command line option\n");
    return EFI_SUCCESS;
}

EFI_STATUS publish(loaded_initrd& initrd, const initrd_location** location)
{
    pool_block<initrd_location> record;
    if (auto status = record.allocate(EfiLoaderData); failed(status))
        return status;
    *record = {initrd.pages.address(), initrd.size};
    if (auto status = install_table(ORVEX_EFI_INITRD_MEDIA_GUID, record.get()); failed(status))
        return status;

    if (location != nullptr)
        *location = record.get();
    record.leave_to_kernel();
    initrd.pages.leave_to_kernel();
    return EFI_SUCCESS;
}

EFI_STATUS load_and_publish(const EFI_LOADED_IMAGE_PROTOCOL* image, uint32_t soft_limit,
                            uint32_t hard_limit, const initrd_location** location)
{
    loaded_initrd initrd;
    auto status = load_from_device_path(hard_limit, initrd);
    if (status == EFI_NOT_FOUND) {
        if (image == nullptr)
            return EFI_SUCCESS;
        status = load_from_options(*image, soft_limit, hard_limit, initrd);
        if (status == EFI_NOT_READY || status == EFI_UNSUPPORTED)
            return EFI_SUCCESS;
    }
    return failed(status) ? status : publish(initrd, location);
}

} // namespace

EFI_STATUS fetch_initrd(const EFI_LOADED_IMAGE_PROTOCOL* image, uint32_t soft_limit,
                        uint32_t hard_limit, const initrd_location** location)
{
    if (noinitrd_flag)
        return EFI_SUCCESS;
    auto status = load_and_publish(image, soft_limit, hard_limit, location);
    if (failed(status))
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to load initrd: 0x%lx\n", status);
    return status;
}

#include "uefi/features/memory_attributes.h"

#include "tests/host/stub_test.h"

namespace {

struct fake_page_attributes : EFI_MEMORY_ATTRIBUTE_PROTOCOL {
    uint64_t present;
    std::string changes;

    static EFI_STATUS change(EFI_MEMORY_ATTRIBUTE_PROTOCOL* self, const char* how, uint64_t start,
                             uint64_t length, uint64_t attributes)
    {
        ENTER_SERVICE(how);
        static_cast<fake_page_attributes*>(self)->changes += std::string(how) + " " +
                                                             hex(attributes) + " on " + hex(start) +
                                                             "+" + hex(length) + ";";
        return EFI_SUCCESS;
    }

    explicit fake_page_attributes(uint64_t attributes) : present(attributes)
    {
        GetMemoryAttributes = [](auto self, uint64_t start, uint64_t length, uint64_t* result) {
            ENTER_SERVICE("get");
            *result = static_cast<fake_page_attributes*>(self)->present;
            return start == 0x80000000 && length == 0x5000 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
        };
        SetMemoryAttributes = [](auto self, auto... rest) { return change(self, "set", rest...); };
        ClearMemoryAttributes = [](auto self, auto... rest) {
            return change(self, "clear", rest...);
        };
        the_firmware().install_protocol(
            the_firmware().new_handle(),
            make_guid(0xF4560CF6, 0x40EC, 0x4B4A, 0xA192, 0xBF1D57D0B189), this);
    }
};

TEST(memory_attributes, code_becomes_read_only_and_only_code_executable)
{
    const std::string read_only = "set 0x20000 on 0x80000000+0x2000;";
    struct {
        uint64_t present;
        failing_call failure;
        std::string changes;
        const char* warning = nullptr;
    } cases[] = {
        {0, {}, read_only + "set 0x4000 on 0x80002000+0x3000;"},
        {0x4000, {}, read_only + "clear 0x4000 on 0x80000000+0x2000;"},
        {0, {"LocateProtocol"}, ""},
        {0,
         {"get"},
         "",
         "WARNING: Failed to retrieve memory attributes for image region: 0x80000007"},
        {0x4000, {"set"}, "", "WARNING: Failed to remap code region read-only"},
        {0x4000, {"clear"}, read_only, "WARNING: Failed to remap code region executable"},
        {0, {"set", 2}, read_only, "WARNING: Failed to remap data region non-executable"},
    };
    for (const auto& row : cases) {
        checked_firmware firmware;
        fake_page_attributes protocol(row.present);
        row.failure.plan(firmware);
        protect_image_region(0x80000000, 0x5000, 0x2000);
        EXPECT_EQ(protocol.changes, row.changes) << row.failure;
        EXPECT_EQ(firmware.console(), row.warning ? messages({row.warning}) : "");
    }
}

} // namespace

#include "uefi/features/secure_boot.h"

#include "tests/host/stub_test.h"

namespace {

TEST(secure_boot, three_variables_decide_the_state)
{
    constexpr uint32_t UNKNOWN = 1, DISABLED = 2, ENABLED = 3;
    struct {
        bytes secure_boot, setup_mode, owner_state; // empty: absent
        uint32_t owner_attributes, state;
        int reads;
    } cases[] = {
        {{}, {0}, {}, 0, DISABLED, 1},     {{1, 0}, {}, {}, 0, UNKNOWN, 1},
        {{0}, {0}, {}, 0, DISABLED, 2},    {{1}, {1}, {}, 0, DISABLED, 2},
        {{1}, {2}, {}, 0, ENABLED, 3},     {{0xFF}, {}, {}, 0, ENABLED, 3},
        {{1}, {1, 1}, {}, 0, ENABLED, 3},  {{1}, {0}, {1}, 6, DISABLED, 3},
        {{1}, {0}, {1}, 7, ENABLED, 3},    {{1}, {0}, {2}, 6, ENABLED, 3},
        {{1}, {0}, {1, 1}, 6, ENABLED, 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        checked_firmware firmware;
        firmware.variables = {{u"SecureBoot", {EFI_GLOBAL_VARIABLE, row.secure_boot}},
                              {u"SetupMode", {EFI_GLOBAL_VARIABLE, row.setup_mode}},
                              {u"MokSBStateRT",
                               {make_guid(0x605DAB50, 0xE046, 0x4300, 0xABB6, 0x3DD810DD8B23),
                                row.owner_state, row.owner_attributes}}};
        std::erase_if(firmware.variables,
                      [](const auto& entry) { return entry.second.value.empty(); });

        EXPECT_EQ(query_secure_boot_state(), row.state);
        EXPECT_EQ(firmware.count("GetVariable"), row.reads);
        EXPECT_EQ(firmware.console().empty(), row.state == DISABLED);
    }
}

} // namespace

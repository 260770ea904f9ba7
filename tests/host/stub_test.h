// What the tests of the stub share.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/address.h"
#include "tests/host/fake/devices.h"

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

inline void PrintTo(EFI_STATUS status, std::ostream* stream)
{
    *stream << hex(static_cast<uint32_t>(status));
}

// Fails the test for whatever the firmware has had to put up with.
struct checked_firmware : fake_firmware {
    ~checked_firmware()
    {
        EXPECT_THAT(violations, IsEmpty());
        EXPECT_EQ(open_objects, 0);
    }

    bool holds_nothing() const { return memory.pool.empty() && memory.pages.empty(); }
};

// A firmware call to fail, for a row of a table. None if it has no name.
struct failing_call {
    const char* name = nullptr;
    int occurrence = 1;
    EFI_STATUS status = EFI_DEVICE_ERROR;

    void plan(fake_firmware& firmware) const
    {
        if (name != nullptr)
            firmware.fail(name, occurrence, status);
    }

    friend std::ostream& operator<<(std::ostream& stream, const failing_call& call)
    {
        return stream << (call.name ? call.name : "no failure") << " " << call.occurrence;
    }
};

// The console after these levelled messages.
inline std::string messages(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "EFI stub: " + line + "\n";
    return text;
}

inline std::u16string widen(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

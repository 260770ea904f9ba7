// A boot of the demo kernel in QEMU, and what the kernel had to say.
#pragma once

#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/boot/machines/boot_image.h"
#include "tests/boot/machines/qemu.h"

constexpr uint32_t USER = 0x10, FIQ = 0x11, SUPERVISOR = 0x13, HYP = 0x1A, SYSTEM = 0x1F;

struct demo_boot : qemu {
    using qemu::qemu;

    ~demo_boot()
    {
        if (testing::Test::HasFailure())
            std::cout << transcript() << "\n";
    }

    // The number in one line of the kernel's report.
    uint32_t reported(const std::string& name) const
    {
        std::smatch match;
        if (!std::regex_search(output(), match, std::regex("\n  " + name + " +(0x[0-9a-f]+)")))
            throw std::runtime_error("no " + name + " in the report: " + transcript());
        return std::stoul(match[1], nullptr, 16);
    }

    // The kernel itself has checked r0, its checksum, and that the MMU and data cache are off.
    void expect_kernel(uint32_t mode, uint32_t r1, const bytes& kernel = demo_kernel())
    {
        wait_for("The hand-over is right.");
        EXPECT_EQ(wait_for_exit(), 0);
        EXPECT_EQ(reported("cpsr") & 0x1F, mode);
        EXPECT_EQ(reported("r1"), r1);
        EXPECT_TRUE(read(reported("address"), kernel.size()) == kernel);
    }
};

#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/host/fake/full_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

inline void boot_or_abort(full_machine& machine)
{
    std::vector<std::string> problems = machine.boot_and_audit();
    for (const std::string& problem : problems)
        fprintf(stderr, "%s\n", problem.c_str());
    if (!problems.empty()) {
        fputs(machine.firmware.console().c_str(), stderr);
        abort();
    }
}

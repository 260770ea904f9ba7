// Real images, made as a user makes them.
#pragma once

#include <map>

#include "tests/support/files.h"

struct boot_image {
    explicit boot_image(const std::string& path);

    std::string path;
    bytes content;
    std::map<std::string, uint32_t> symbols;

    uint32_t operator[](const std::string& symbol) const;
    uint32_t word(uint32_t offset) const;
};

boot_image make_image(const bytes& kernel);

// Around a stream that tools/make-image would never produce.
boot_image link_image(const bytes& stream, uint32_t kernel_size);

// The demo kernel, with the data appended and covered by its checksum.
bytes demo_kernel(const bytes& appended = {});
const boot_image& demo_image();

// One of the programs in tests/guest, with its parameters filled in.
bytes guest_program(const std::string& name, const std::vector<uint32_t>& parameters = {});

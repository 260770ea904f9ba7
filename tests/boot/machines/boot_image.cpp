/*
 * Makes images by running the project's own tools on temporary files, then reads each result back
 * together with the symbols of the ELF file beside it. A symbol's value serves as an offset into
 * the image, to which tests add the load address. The demo image is built once and shared, while
 * the other functions build anew on each call. Guest programs come ready-built and just have their
 * parameters patched in.
 */
#include "tests/boot/machines/boot_image.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "lib/byte_order.h"
#include "tests/guest/guest.h"

boot_image::boot_image(const std::string& file) : path(file), content(read_file(file))
{
    // Unlike nm, readelf keeps the bit that marks Thumb code.
    std::istringstream listing(run_command("arm-none-eabi-readelf --syms --wide " + path +
                                           ".elf | awk '$1 ~ /[0-9]:/ && $8 { print $2, $8 }'"));
    std::string name;
    // std::hex stays in force for the whole listing. If a name occurs twice, the later address
    // wins.
    for (uint32_t address; listing >> std::hex >> address >> name;)
        symbols[name] = address;
}

uint32_t boot_image::operator[](const std::string& symbol) const
{
    auto found = symbols.find(symbol);
    // Throwing here keeps a misspelt name from passing for offset 0.
    if (found == symbols.end())
        throw std::runtime_error("the image has no symbol " + symbol);
    return found->second;
}

uint32_t boot_image::word(uint32_t offset) const
{
    return load_le32(&content.at(offset));
}

boot_image make_image(const bytes& kernel)
{
    std::string path = temporary_path("image");
    run_command("tools/make-image build/arm " + temporary_file(kernel) + " " + path);
    return boot_image(path);
}

boot_image link_image(const bytes& stream, uint32_t kernel_size)
{
    std::string path = temporary_path("image");
    run_command("tools/link-image build/arm " + temporary_file(stream) + " " +
                std::to_string(kernel_size) + " " + path);
    return boot_image(path);
}

bytes demo_kernel(const bytes& appended)
{
    // The data is appended before sealing, so that the checksum covers it.
    std::string unsealed = temporary_file(read_file("build/demo/kernel.bin") + appended);
    return filter_through("demo/seal " + unsealed, {});
}

const boot_image& demo_image()
{
    // Built on first use and kept until the process ends, so references to it stay valid
    // throughout.
    static const boot_image image = make_image(demo_kernel());
    return image;
}

bytes guest_program(const std::string& name, const std::vector<uint32_t>& parameters)
{
    bytes program = read_file("build/guest/" + name + ".bin");
    // The program must reserve room for as many words as it is given.
    std::ranges::copy(little_endian_words(parameters), &program.at(GUEST_PARAMETERS));
    return program;
}

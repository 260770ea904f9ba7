// The file's format, "make image", and the rules that must fail the build when they are broken.
#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/address.h"
#include "tests/boot/machines/boot_image.h"

using testing::HasSubstr;

namespace {

// Apart from the make that runs the tests.
const std::string MAKE = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make --no-print-directory ";

// Half-open; both offsets must lie within the content.
bytes slice(const bytes& content, uint32_t start, uint32_t end)
{
    return {content.begin() + start, content.begin() + end};
}

const std::string MAKE_IN_COPY = MAKE + "LIBFDT_DIR=libfdt XZ_EMBEDDED_DIR=xz-embedded ";

// A second checkout, with the libraries from wherever this build has them.
void copy_project(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    // Fields 4 and 6 are the folders of the two libraries, in the order of the loop. The links get
    // absolute targets, as a relative one would be resolved from inside the copy.
    std::istringstream folders(run_command("cut -d' ' -f4,6 build/library-folders"));
    for (const char* library : {"libfdt", "xz-embedded"}) {
        std::string source;
        folders >> source;
        std::filesystem::create_directory_symlink(std::filesystem::absolute(source),
                                                  folder + "/" + library);
    }
    // The build folder is not among them, so the copy has to compile everything itself.
    for (const char* name : {"Makefile", "packages.txt", "tools", "image", "startup", "decompress",
                             "lib", "uefi", "demo", "tests"})
        std::filesystem::copy(name, folder + "/" + name, std::filesystem::copy_options::recursive);
}

TEST(image, the_headers_describe_the_file_and_the_memory_up_to_the_arena_s_end)
{
    const boot_image& image = demo_image();
    uint32_t size = image.content.size(), size_word = image["payload_size_word"];
    // The file ends 0x200 bytes after data. Behind it in memory come 1048 bytes (0x418, with the
    // last word at size + 0x414), 0x1000 bytes of stack and 0x10000 of arena, and the end is
    // rounded up to 0x200.
    uint32_t data = align_up(size_word + 4, 0x1000), text_size = data - 0x1000;
    uint32_t stack_top = size + 1048 + 0x1000, end = align_up(stack_top + 0x10000, 0x200);
    uint32_t extension = image["header_extension_table"], nop = 0xE1A00000;
    EXPECT_EQ(size, data + 0x200);
    EXPECT_EQ(image["STARTUP_STACK_TOP"], stack_top);

    // clang-format off
    bytes headers = little_endian_words({
        0xE2255A4D, 0xE2255A4D, nop, nop, nop, nop, nop, nop, 0xEA0003F6,
        0x016F2818, 0, size, 0x04030201, 0x45454545, extension, 0x40,
        0x4550, 0x000201C2, 0, 0, 0, 0x03060090,
        0x1402010B, text_size, end - data, 0, image["stub_image_entry"], 0x1000, data,
        0, 0x1000, 0x200, 0, 3, 0, 0, end, 0x1000, 0, 10, 0, 0, 0, 0, 0, 6}) + bytes(48) +
        bytes_at(".text\0\0", 8) +
        little_endian_words({text_size, 0x1000, text_size, 0x1000, 0, 0, 0, 0x60000020}) +
        bytes_at(".data\0\0", 8) +
        little_endian_words({end - data, data, 0x200, data, 0, 0, 0, 0xC0000040}) +
        little_endian_words({0xE320F000, 0xE320F000});
    // clang-format on
    headers.resize(0x1000);
    // Some words serve two readers. 0xE2255A4D starts with the bytes MZ of a DOS header, yet as
    // ARM code it flips bits of r5, and the second one flips them back. 0xEA0003F6 at offset 0x20
    // branches to 0x20 + 8 + 0x3F6 * 4 = 0x1000, past the headers. The 0x40 at offset 0x3C points
    // to the PE signature 0x4550.
    EXPECT_EQ(slice(image.content, 0, 0x1000), headers);

    EXPECT_EQ(slice(image.content, extension, extension + 28),
              little_endian_words({6, 0x42545651, size_word, 0x38E7C, 0x8000, 0x10000, 0}));
    EXPECT_EQ(slice(image.content, data, data + 40),
              little_endian_words({size_word + 4, size + 0x414, image["payload_stream"],
                                   size + 0x410, size + 0x10, size, image["halt_with_message"],
                                   size + 8, size + 12, size + 4}));

    // The stream must end exactly at the size word, and the host's own xz has to unpack it to the
    // same kernel.
    bytes stream = slice(image.content, image["payload_stream"], size_word);
    EXPECT_TRUE(filter_through("xz --decompress", stream) == demo_kernel());
    EXPECT_EQ(image.word(size_word), demo_kernel().size());
    EXPECT_LE(image["payload_stream"], 48 * 1024);
}

TEST(make_image, gives_the_same_bytes_again_without_compiling)
{
    // The name holds a quote, a space and a dollar sign. The command finds the file through ls and
    // a pattern cut off before the quote, so the test need not escape it.
    std::string kernel = temporary_path("it's a $kernel"), first = temporary_path("an image");
    std::string second = temporary_path("image");
    write_file(kernel, demo_kernel());
    // V=1 is there to show the commands, as the next check looks for a compiler's name in the
    // output.
    std::string output =
        run_command(MAKE + "V=1 image KERNEL=\"$(ls " + kernel.substr(0, kernel.find('\'')) +
                    "*)\" IMAGE='" + first + "'");
    EXPECT_THAT(output, testing::Not(HasSubstr("arm-none-eabi-g")));
    // The same kernel comes from another path and with other xz defaults in the environment;
    // neither may leave a mark in the image or the ELF file.
    run_command("XZ_OPT=--block-size=1000 " + MAKE +
                "image KERNEL=build/demo/kernel.bin IMAGE=" + second);
    EXPECT_TRUE(read_file(first) == read_file(second));
    EXPECT_TRUE(read_file(first + ".elf") == read_file(second + ".elf"));
}

TEST(make_image, a_bad_kernel_gets_one_line_and_the_old_image_stays)
{
    // Plays the image of an earlier build; each refusal has to leave these three bytes as they
    // are.
    std::string image = temporary_file({1, 2, 3});
    std::pair<std::string, const char*> cases[] = {
        {"", "name a kernel"},
        {temporary_path("missing"), "does not exist"},
        {temporary_file({}), "is empty"},
        {"tests", "is not a regular file"},
        {"/proc/self/mem", "cannot be read"}, // not even by root
        {"build/demo/kernel.elf", "objcopy -O binary"},
    };
    for (const auto& [kernel, problem] : cases) {
        auto [status, output] = try_command(MAKE + "image KERNEL=" + kernel + " IMAGE=" + image);
        EXPECT_NE(status, 0);
        EXPECT_THAT(output, HasSubstr(problem));
        EXPECT_EQ(std::ranges::count(output, '\n'), 1) << output;
        EXPECT_EQ(read_file(image), (bytes{1, 2, 3}));
    }
}

TEST(make_run, refuses_an_elf_file_before_it_starts_anything)
{
    // With --dry-run make prints ordinary recipes instead of running them, so the refusal cannot
    // depend on one of them.
    auto [status, output] = try_command(MAKE + "--dry-run run KERNEL=build/demo/kernel.elf");
    EXPECT_NE(status, 0);
    EXPECT_THAT(output, HasSubstr("objcopy -O binary"));
    EXPECT_EQ(std::ranges::count(output, '\n'), 1) << output;
}

TEST(make_image, warns_of_a_kernel_that_is_too_large_for_uefi)
{
    // The limit itself, 32 MiB less 0x5000, passes without the warning, and one byte more brings
    // it.
    for (uint32_t size : {0x1FFB000, 0x1FFB001}) {
        std::string output =
            run_command("tools/make-image build/arm " + temporary_file(bytes(size)) + " " +
                        temporary_path("image"));
        EXPECT_EQ(output.find("boots only from a boot loader") != std::string::npos,
                  size > 0x1FFB000);
    }
}

TEST(set_up, a_failed_download_says_so_and_leaves_nothing)
{
    std::string folder = temporary_path("libraries");
    // With no package sources configured the download fails on any host, with or without a
    // network.
    std::string no_sources = temporary_file(
        bytes_of(R"(Dir::Etc::sourcelist "/nonexistent"; Dir::Etc::sourceparts "/nonexistent";)"));
    auto [status, output] = try_command("APT_CONFIG=" + no_sources +
                                        " tools/fetch-library libfdt " + folder + "/libfdt");
    EXPECT_NE(status, 0);
    EXPECT_THAT(output, HasSubstr("the download of the source package u-boot failed"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(build, gives_the_same_image_whatever_the_checkout_is_called)
{
    // Quotes and spaces break any command that leaves the path unquoted. The pattern in in_copy
    // enters the folder without naming it, which needs parent to hold nothing else.
    std::string parent = temporary_path("checkout"), copy = parent + R"(/it's a "tree", really)";
    copy_project(copy);
    std::string in_copy = "cd " + parent + "/* && ";
    run_command(in_copy + MAKE_IN_COPY + "run BOOT=loader");
    EXPECT_TRUE(read_file(copy + "/build/orvex-boot.img") == demo_image().content);
    // grep fails when it finds nothing: the ELF file must not contain the folder's name, of which
    // "really" is a part.
    EXPECT_NE(try_command(in_copy + "grep really build/orvex-boot.img.elf").status, 0);

    // An editor can compile a file from its entry.
    run_command(in_copy + R"(python3 -c 'import json, shlex, subprocess
entry = json.load(open("compile_commands.json"))[0]
subprocess.run(shlex.split(entry["command"]), cwd=entry["directory"], check=True)')");
}

TEST(build, fails_when_a_rule_of_the_layout_is_broken)
{
    // edit is a sed script that breaks one rule. It must not contain a single quote, since it is
    // passed between two of them. If its pattern no longer matches, the file stays as it was, the
    // build succeeds and the row fails.
    struct {
        const char *file, *edit, *complaint;
    } cases[] = {
        {"startup/hyp_stub.S", "$ a .word startup_entry", "nothing would relocate"},
        {"startup/hyp_stub.S", "$ a b startup_resume", "refers to below startup_run_in_place"},
        {"startup/hyp_stub.S", "$ a near_address r0, startup_resume",
         "refers to below startup_run_in_place"},
        {"startup/startup.S", "/^routine startup_resume/ a bleq startup_entry", "does not copy"},
        {"startup/startup.S", "/^routine startup_resume/ a push {r0}", "uses the stack"},
        {"startup/startup.S", "/^routine startup_run_in_place/ i .word 1", "a literal below"},
        {"startup/cache_clean.S", "$ a .space 0x200", "could overwrite the cache routines"},
        {"startup/cache_clean.S", "$ a b hyp_call_jump", "the self-move may have overwritten"},
        {"startup/startup.inc", "/balign HYP_VECTOR/ a mov r0, r0", "HVBAR drops"},
        {"image/image.ld",
         "/cache_disable))/ d; /second_entry))/ a KEEP(*(.startup.cache_disable))",
         "the second entry cleans"},
        {"startup/startup.S",
         "/^routine payload_handover/ d; /^routine startup_resume/ i routine payload_handover",
         "the second entry cleans"},
        {"image/image.ld", "s/+= STARTUP_STACK_SIZE/& + 4/", "8-byte aligned"},
        {"startup/ram_base.cpp",
         "s/if (blob == nullptr/static int calls; if (++calls > 1 || blob == nullptr/",
         "would never be set up"},
    };

    std::string copy = temporary_path("tree");
    copy_project(copy);
    std::string make = "cd " + copy + " && " + MAKE_IN_COPY + "image KERNEL=Makefile IMAGE=out";
    // The unedited copy has to build first; otherwise a later failure could have a cause other
    // than the edit. The Makefile serves as the kernel because the contents do not matter here.
    run_command(make);
    for (const auto& row : cases) {
        std::string file = copy + "/" + row.file;
        // Reads the project's own file and writes into the copy, so the edits of two rows do not
        // add up.
        run_command(std::string("sed '") + row.edit + "' " + row.file + " >" + file);
        auto [status, output] = try_command(make);
        EXPECT_NE(status, 0) << row.edit;
        // The status alone would also accept a failure that has nothing to do with the rule, such
        // as a syntax error in the edit.
        EXPECT_THAT(output, HasSubstr(row.complaint)) << row.edit;
        write_file(file, read_file(row.file));
    }
}

} // namespace

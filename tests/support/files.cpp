#include "tests/support/files.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

struct scratch_folder {
    std::string path = std::filesystem::temp_directory_path() / "orvex-boot-XXXXXX";
    int names_used = 0;

    scratch_folder()
    {
        if (mkdtemp(path.data()) == nullptr)
            throw std::runtime_error("cannot make " + path);
    }
    ~scratch_folder() { std::filesystem::remove_all(path); }
};

} // namespace

bytes operator+(bytes left, const bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

bytes bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

bytes bytes_at(const void* memory, size_t size)
{
    auto* first = static_cast<const uint8_t*>(memory);
    return {first, first + size};
}

bytes little_endian(uint64_t value, size_t size)
{
    return bytes_at(&value, size);
}

bytes little_endian_words(const std::vector<uint32_t>& words)
{
    return bytes_at(words.data(), words.size() * sizeof(uint32_t));
}

bytes sample_data(size_t size, uint32_t seed)
{
    std::minstd_rand random(seed);
    std::vector<uint32_t> words(size / 4 + 1);
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 64 && random() % 4 != 0)
            words[i] = words[i - 1 - i / 16 % 64];
        else
            words[i] = (random() % 4 == 0 ? 0xEB000000 : 0xE5900000) | random() % 0x10000;
    }
    return bytes_at(words.data(), size);
}

std::string hex(uint64_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

bytes read_file(const std::string& path)
{
    bytes content(std::filesystem::file_size(path));
    if (!std::ifstream(path).read(reinterpret_cast<char*>(content.data()), content.size()))
        throw std::runtime_error("cannot read " + path);
    return content;
}

void write_file(const std::string& path, const bytes& content)
{
    if (!std::ofstream(path).write(reinterpret_cast<const char*>(content.data()), content.size()))
        throw std::runtime_error("cannot write " + path);
}

std::string temporary_path(const std::string& name)
{
    static scratch_folder folder;
    return folder.path + "/" + std::to_string(++folder.names_used) + "-" + name;
}

std::string temporary_file(const bytes& content)
{
    std::string path = temporary_path("file");
    write_file(path, content);
    return path;
}

command_result try_command(const std::string& shell_command)
{
    FILE* pipe = popen(("exec 2>&1 </dev/null; " + shell_command).c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + shell_command);
    std::string output;
    char buffer[4096];
    while (size_t count = fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, count);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string run_command(const std::string& shell_command)
{
    command_result result = try_command(shell_command);
    if (result.status != 0)
        throw std::runtime_error(shell_command + " failed:\n" + result.output);
    return result.output;
}

bytes filter_through(const std::string& shell_command, const bytes& input)
{
    std::string output = temporary_path("output");
    run_command(shell_command + " <" + temporary_file(input) + " >" + output);
    return read_file(output);
}

bytes xz_compress(const bytes& data, const std::string& options)
{
    return filter_through("xz --threads=1 " + options, data);
}

bytes compile_devicetree(const std::string& root, const std::string& preamble)
{
    return filter_through("dtc --quiet -I dts -O dtb",
                          bytes_of("/dts-v1/; " + preamble + " / { " + root + " };"));
}

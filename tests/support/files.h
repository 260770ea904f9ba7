// Bytes, files and the programs that make them. A failure throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

bytes operator+(bytes left, const bytes& right);
bytes bytes_of(std::string_view text);
bytes bytes_at(const void* memory, size_t size);
bytes little_endian(uint64_t value, size_t size = 4);
bytes little_endian_words(const std::vector<uint32_t>& words);

// The same for the same seed. It compresses about as well as code, and has ARM calls in it.
bytes sample_data(size_t size, uint32_t seed = 1);

std::string hex(uint64_t value);

bytes read_file(const std::string& path);
void write_file(const std::string& path, const bytes& content);

// A path that nothing has yet, in a folder that goes when the program ends.
std::string temporary_path(const std::string& name);
std::string temporary_file(const bytes& content);

struct command_result {
    int status;
    std::string output; // both streams
};

command_result try_command(const std::string& shell_command);
std::string run_command(const std::string& shell_command);

// What the command prints when it is given the input.
bytes filter_through(const std::string& shell_command, const bytes& input);

bytes xz_compress(const bytes& data,
                  const std::string& options = "--check=crc32 --arm --lzma2=preset=1");

// From devicetree source: what stands inside the root node, and what stands before it.
bytes compile_devicetree(const std::string& root, const std::string& preamble = "");

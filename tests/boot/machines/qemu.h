// QEMU, with its console in our hands and its RAM in a file that outlives it.
// Whatever goes wrong throws, with the command line and the console in the message.
#pragma once

#include <sys/types.h>

#include "tests/support/files.h"

// A shell command that runs beside the test, and no longer than the object lives.
class child_process {
public:
    explicit child_process(std::string command);
    child_process(const child_process&) = delete;
    ~child_process();

    void wait_for(const std::string& text); // after whatever was last waited for
    void type(const std::string& text);
    int wait_for_exit();

    const std::string& output() const { return text_read; }
    std::string transcript() const;

private:
    bool read_more();

    std::string command, text_read;
    size_t seen = 0;
    pid_t pid;
    int channel;
    time_t deadline;
};

struct board {
    std::string options;
    uint32_t ram_start;
};

board versatile(const std::string& cpu);
board virt(const std::string& machine_options = "", const std::string& cpu = "cortex-a15");

// Options that put bytes into memory, and that start the processor somewhere.
std::string load_at(uint32_t address, const bytes& content);
std::string start_at(uint32_t address);

class qemu : public child_process {
public:
    qemu(const board& machine, const std::string& options,
         const std::string& ram_file = temporary_path("ram"));
    ~qemu();

    bytes read(uint32_t address, uint32_t size) const;
    uint32_t word(uint32_t address) const;

private:
    std::string ram_path;
    uint32_t ram_start;
};

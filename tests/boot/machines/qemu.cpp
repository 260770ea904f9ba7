/*
 * Runs a shell command with its input and output on one socket, and on top of that runs QEMU with
 * the board's RAM in a shared file. Reading goes through read_more(), which collects the text and
 * enforces a single deadline for the process; waiting for a text or for the exit just repeats it.
 * Boards, loaded files and the start address are pieces of the command line, joined as strings.
 * Because the RAM is a file, it can be read while the guest runs and after it has ended, until the
 * qemu object is destroyed.
 */
#include "tests/boot/machines/qemu.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "lib/byte_order.h"

// Counts from the start of the process, not from each wait.
constexpr int TIME_LIMIT_SECONDS = 120;

child_process::child_process(std::string shell_command)
    : command(std::move(shell_command)), deadline(time(nullptr) + TIME_LIMIT_SECONDS)
{
    // With exec the command takes the shell's place, so pid is that of the command itself and
    // killing it leaves nothing behind.
    std::string script = "exec " + command;
    int ends[2];
    // Close-on-exec keeps these descriptors out of other children, which would otherwise hold the
    // channel open. The copies that dup2() makes do not have the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || (pid = fork()) < 0)
        throw std::runtime_error("cannot start " + command);
    if (pid == 0) {
        // Ends the child even if the test process dies without running destructors.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            dup2(ends[1], stream);
        execl("/bin/sh", "sh", "-c", script.c_str(), nullptr);
        _exit(127);
    }
    // While this end stayed open here, read_more() would not see the end of the output.
    close(ends[1]);
    channel = ends[0];
}

child_process::~child_process()
{
    // wait_for_exit() sets pid to 0 once the child is reaped. Passing that to kill() would hit the
    // test's own process group.
    if (pid != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(channel);
}

bool child_process::read_more()
{
    pollfd request = {channel, POLLIN, 0};
    time_t left = deadline - time(nullptr);
    if (left <= 0 || poll(&request, 1, left * 1000) != 1)
        throw std::runtime_error("out of time: " + transcript());

    char buffer[4096];
    ssize_t count = ::read(channel, buffer, sizeof(buffer));
    // A failed read gives -1, which counts as no text. Carriage returns and zero bytes are
    // dropped, so that expected texts need not contain them.
    std::copy_if(buffer, buffer + std::max<ssize_t>(count, 0), std::back_inserter(text_read),
                 [](char character) { return character != '\r' && character != '\0'; });
    return count > 0;
}

void child_process::wait_for(const std::string& text)
{
    // The search starts again at seen after each read, so a text that arrives in two pieces is
    // found too.
    while (text_read.find(text, seen) == std::string::npos) {
        if (!read_more())
            throw std::runtime_error("ended without \"" + text + "\": " + transcript());
    }
    seen = text_read.find(text, seen) + text.size();
}

void child_process::type(const std::string& text)
{
    // Without the flag, a child that has already ended would kill the test with SIGPIPE instead of
    // causing an exception.
    if (send(channel, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
        throw std::runtime_error("cannot type into " + transcript());
}

int child_process::wait_for_exit()
{
    // Reading to the end also keeps the child from blocking on a full channel.
    while (read_more()) {
    }
    int status;
    waitpid(pid, &status, 0);
    pid = 0;
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string child_process::transcript() const
{
    return command + "\n" + std::regex_replace(text_read, std::regex("\x1b\\[[0-9;=?]*."), "");
}

board versatile(const std::string& cpu)
{
    return {"-M versatilepb -audiodev none,id=mute -global pl041.audiodev=mute -cpu " + cpu, 0};
}

board virt(const std::string& machine_options, const std::string& cpu)
{
    return {"-M virt" + (machine_options.empty() ? "" : "," + machine_options) + " -cpu " + cpu,
            0x40000000};
}

std::string load_at(uint32_t address, const bytes& content)
{
    // The leading space lets options be joined directly. Raw loading keeps QEMU from interpreting
    // the content as an executable format.
    return " -device loader,force-raw=on,addr=" + hex(address) + ",file=" + temporary_file(content);
}

std::string start_at(uint32_t address)
{
    // QEMU takes address 0 for none, but that is where the processor starts anyway.
    return address != 0 ? " -device loader,cpu-num=0,addr=" + hex(address) : "";
}

// The base class is constructed before ram_path, so the command is built from the parameter.
// share=on is what makes the guest's writes appear in the file.
qemu::qemu(const board& machine, const std::string& options, const std::string& ram_file)
    : child_process("qemu-system-arm " + machine.options +
                    " -nodefaults -display none -m 256 -machine memory-backend=ram"
                    " -object memory-backend-file,id=ram,size=256M,share=on,mem-path=" +
                    ram_file +
                    " -chardev stdio,id=console,mux=on -serial chardev:console"
                    " -semihosting-config enable=on,target=native,chardev=console " +
                    options),
      ram_path(ram_file), ram_start(machine.ram_start)
{
}

qemu::~qemu()
{
    unlink(ram_path.c_str());
}

bytes qemu::read(uint32_t address, uint32_t size) const
{
    bytes content(size);
    // 0x41000000 on a board with RAM at 0x40000000 is offset 0x1000000. An address below the RAM
    // wraps to an offset far beyond the 256 MiB file, so it fails just as one above does.
    if (!std::ifstream(ram_path)
             .seekg(address - ram_start)
             .read(reinterpret_cast<char*>(content.data()), size))
        throw std::runtime_error(hex(address) + " is not in the RAM of " + transcript());
    return content;
}

uint32_t qemu::word(uint32_t address) const
{
    return load_le32(read(address, 4).data());
}

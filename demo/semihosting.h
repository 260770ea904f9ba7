// Output and an exit code through the emulator or debugger, which works on every board.
#pragma once

void print(const char* format, ...);

[[noreturn]] void exit_emulator(bool success);

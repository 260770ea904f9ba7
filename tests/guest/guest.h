// Where the tests' small ARM programs and the tests meet, as offsets from a program's start.
#pragma once

#define GUEST_PARAMETERS 0x100
#define GUEST_RESULTS 0x140

// libfdt, whose header does not declare its linkage.
#pragma once

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libfdt.h>
}

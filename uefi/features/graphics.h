#pragma once

#include "uefi/features/framebuffer_info.h"

// Chooses a display, sets the mode that framebuffer_option asks for, and describes the mode that is
// then in force. A wish that cannot be met is reported but is no failure; EFI_NOT_FOUND means that
// no display has a framebuffer. handles_size is what a probe with LocateHandle reported.
extern "C" [[nodiscard]] EFI_STATUS
configure_graphics_output(framebuffer_info& info, const EFI_GUID& protocol, UINTN handles_size);

# make run                              boot the demo kernel in QEMU, through UEFI firmware
#          BOOT=loader                  ... from a boot loader instead
#          CMDLINE='efi=debug'          ... with a command line
#          KERNEL=<file>                ... your own raw kernel instead
# make image KERNEL=<file> IMAGE=<out>  the image of a raw kernel, and <out>.elf for the debugger
# make test                             every test
# make bench                            speed, size, stack and arena
# make fuzz [FUZZ_SECONDS=600]          the fuzzers
# make format, make clean
#
# LIBFDT_DIR and XZ_EMBEDDED_DIR name your own copies of the two libraries. V=1 shows the commands.

BUILD := build
MAKEFLAGS += --jobs=$(shell nproc) --no-builtin-rules
.DELETE_ON_ERROR:
.PHONY: all run image format clean

ifneq ($(filter clean,$(MAKECMDGOALS)),)
.NOTPARALLEL:
endif

# These count only on the command line: a kernel engineer's environment often has a KERNEL.
BOOT := uefi
KERNEL :=
IMAGE :=
CMDLINE :=

all: image-parts demo-kernel

include tools/rules.mk
include image/build.mk
include demo/build.mk
include tests/build.mk

# Said before anything is built, and in one line.
KERNEL_PROBLEM = $(shell tools/kernel-problem $(call argument,KERNEL))
ifneq ($(filter image,$(MAKECMDGOALS))$(value KERNEL),)
$(if $(KERNEL_PROBLEM),$(error $(KERNEL_PROBLEM)))
endif
ifneq ($(filter image,$(MAKECMDGOALS)),)
$(if $(value IMAGE),,$(error say where the image goes: make image KERNEL=<file> IMAGE=<out>))
endif

image: image-parts
	$(Q)tools/make-image $(IMAGE_PARTS) $(call argument,KERNEL) $(call argument,IMAGE)

run: all
ifeq ($(value KERNEL),)
	$(Q)tools/make-image $(IMAGE_PARTS) $(DEMO_KERNEL) $(BUILD)/orvex-boot.img
	$(Q)demo/run $(call argument,BOOT) $(BUILD)/orvex-boot.img $(call argument,CMDLINE)
else
	$(Q)tools/make-image $(IMAGE_PARTS) $(call argument,KERNEL) $(BUILD)/orvex-boot.img
	@echo "Ctrl-A X ends QEMU."
	$(Q)tools/launch-qemu $(call argument,BOOT) $(BUILD)/orvex-boot.img $(call argument,CMDLINE)
endif

format: | packages
	$(Q)clang-format -i $(FORMATTED_SOURCES)

clean:
	$(Q)rm -rf $(BUILD) compile_commands.json

-include $(shell find $(BUILD) -name '*.o.d' 2>/dev/null)

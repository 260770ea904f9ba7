# What every part of the build shares: the set-up, and how a source becomes an object.

Q := $(if $(V),,@)

# A text as one shell word or as a JSON string, whatever characters are in it.
shell_word = '$(subst ','\'',$(1))'
json_string = "$(subst ",\",$(subst \,\\,$(1)))"

# A variable from the command line, as it was typed.
argument = $(call shell_word,$(value $(1)))
unexport KERNEL IMAGE CMDLINE BOOT

SOURCE_FOLDERS := image startup decompress lib uefi demo tests
FORMATTED_SOURCES = $(shell find $(SOURCE_FOLDERS) -name '*.cpp' -o -name '*.h')

WARNINGS := -Wall -Wextra -Wundef -Werror

# ---- Set-up

.PHONY: packages always
packages:
	$(Q)tools/install-packages

LIBFDT_DIR ?= $(BUILD)/libraries/libfdt
XZ_EMBEDDED_DIR ?= $(BUILD)/libraries/xz-embedded
LIBFDT_SOURCES := fdt.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c fdt_empty_tree.c
XZ_SOURCES := xz_dec_stream.c xz_dec_lzma2.c xz_dec_bcj.c
INCLUDES := -iquote . -isystem $(LIBFDT_DIR) -isystem $(XZ_EMBEDDED_DIR)
XZ_CONFIGURATION := -iquote decompress -include decompress/xz_config.h

$(BUILD)/libraries/libfdt $(BUILD)/libraries/xz-embedded: | packages
	$(Q)tools/fetch-library $(@F) $@

$(LIBFDT_SOURCES:%=$(LIBFDT_DIR)/%): | $(LIBFDT_DIR) ;
$(XZ_SOURCES:%=$(XZ_EMBEDDED_DIR)/%): | $(XZ_EMBEDDED_DIR) ;

# Changes when the libraries are taken from elsewhere, so that everything is built again.
$(BUILD)/library-folders: always | packages $(LIBFDT_DIR) $(XZ_EMBEDDED_DIR)
	@mkdir -p $(@D)
	@echo '$(INCLUDES)' | cmp -s - $@ || echo '$(INCLUDES)' >$@

BUILD_SETTINGS := $(BUILD)/library-folders Makefile tools/rules.mk

# ---- Compiling

# $(call compile,COMMAND) also leaves the object's entry for compile_commands.json.
define compile
@mkdir -p $(@D)
$(Q)$(1) -MD -MP -MF $@.d -c $< -o $@
@printf '{"directory": %s, "file": "$<", "command": %s}\n' \
    $(call shell_word,$(call json_string,$(CURDIR))) \
    $(call shell_word,$(call json_string,$(1) -c $< -o $@)) >$@.json
endef

define list_compile_commands
@{ echo '['; cat $$(find $(BUILD) -name '*.o.json' | sort) | sed '$$!s/$$/,/'; echo ']'; } \
    >$(BUILD)/commands.$$$$ && mv $(BUILD)/commands.$$$$ compile_commands.json
endef

# $(call objects,FOLDER,SOURCES), and the same for the two libraries
objects = $(patsubst %,$(1)/%.o,$(2))
libfdt_objects = $(call objects,$(1)/libfdt,$(LIBFDT_SOURCES))
xz_objects = $(call objects,$(1)/xz,$(XZ_SOURCES))

# $(eval $(call object_rules,FOLDER,PREFIX,MAKEFILE)) builds the objects in a folder with the
# variables PREFIX_CC, PREFIX_CXX and PREFIX_FLAGS, which MAKEFILE sets. The libraries are not ours
# to mend, so their warnings are not errors.
define object_rules
$(1)/%.cpp.o: %.cpp $(BUILD_SETTINGS) $(3)
	$$(call compile,$$($(2)_CXX) $$($(2)_FLAGS) $(WARNINGS) $(INCLUDES))
$(1)/%.S.o: %.S $(BUILD_SETTINGS) $(3)
	$$(call compile,$$($(2)_CC) $$($(2)_FLAGS) $(WARNINGS) -Xassembler --fatal-warnings -iquote .)
$(call libfdt_objects,$(1)): $(1)/libfdt/%.o: $(LIBFDT_DIR)/% $(BUILD_SETTINGS) $(3)
	$$(call compile,$$($(2)_CC) $$($(2)_FLAGS) $(INCLUDES))
$(call xz_objects,$(1)): $(1)/xz/%.o: $(XZ_EMBEDDED_DIR)/% $(BUILD_SETTINGS) $(3)
	$$(call compile,$$($(2)_CC) $$($(2)_FLAGS) $(INCLUDES) $(XZ_CONFIGURATION))
endef

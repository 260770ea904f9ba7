#include "tests/host/fake/devices.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/address.h"

namespace {

const bytes END_NODE = {0x7F, 0xFF, 4, 0};
constexpr size_t LONGEST_READ = 3000;

fake_path_parser* path_parser;

} // namespace

bytes device_path_node(uint8_t type, uint8_t subtype, const bytes& data)
{
    return bytes{type, subtype} + little_endian(4 + data.size(), 2) + data;
}

bytes file_path_node(std::u16string_view name)
{
    return device_path_node(4, 4, bytes_at(name.data(), name.size() * 2) + bytes(2));
}

fake_volume::fake_volume(EFI_HANDLE handle)
{
    OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
        ENTER_SERVICE("OpenVolume");
        *root = static_cast<fake_volume*>(self)->open(nullptr);
        return EFI_SUCCESS;
    };
    the_firmware().install_protocol(handle, *guid,
                                    static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(this));
}

fake_volume::open_file& fake_volume::checked(EFI_FILE_PROTOCOL* handle)
{
    auto& file = *static_cast<open_file*>(handle);
    if (file.closed)
        the_firmware().violations.push_back("a closed file was used");
    return file;
}

EFI_FILE_PROTOCOL* fake_volume::open(const fake_file* file)
{
    open_file& handle = opened.emplace_back(open_file{{}, this, file});
    ++the_firmware().open_objects;

    handle.Open = [](EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** result, const char16_t* name,
                     uint64_t mode, uint64_t) {
        fake_volume& volume = *checked(self).volume;
        volume.names_asked_for.push_back(name);
        ENTER_SERVICE("Open");
        auto found = volume.files.find(name);
        if (found == volume.files.end() || mode != 1)
            return EFI_NOT_FOUND;
        *result = volume.open(&found->second);
        return EFI_SUCCESS;
    };
    handle.Close = [](EFI_FILE_PROTOCOL* self) {
        checked(self).closed = true;
        --the_firmware().open_objects;
        return the_firmware().enter("Close");
    };
    handle.GetInfo = [](EFI_FILE_PROTOCOL* self, const EFI_GUID*, UINTN* size, void* buffer) {
        ENTER_SERVICE("GetInfo");
        const fake_file& described = *checked(self).file;
        memset(buffer, 0xEE, *size);
        auto& info = *static_cast<EFI_FILE_INFO*>(buffer);
        info.FileSize = described.claimed_size.value_or(described.content.size());
        info.Attribute = described.is_directory ? 0x37 : 0x27; // with every other attribute set
        return EFI_SUCCESS;
    };
    handle.Read = [](EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
        ENTER_SERVICE("Read");
        open_file& reader = checked(self);
        const bytes& content = reader.file->content;
        memset(buffer, 0xEE, *size);
        *size = std::min({size_t{*size}, content.size() - reader.position, LONGEST_READ});
        std::copy_n(content.begin() + reader.position, *size, static_cast<uint8_t*>(buffer));
        reader.position += *size;
        return EFI_SUCCESS;
    };
    return &handle;
}

fake_path_parser::fake_path_parser()
{
    path_parser = this;
    ConvertTextToDevicePath = [](const char16_t* text) -> EFI_DEVICE_PATH_PROTOCOL* {
        if (failed(the_firmware().enter("ConvertTextToDevicePath")))
            return nullptr;
        auto known = path_parser->paths.find(text);
        bytes path = known != path_parser->paths.end() ? known->second : file_path_node(text);
        return static_cast<EFI_DEVICE_PATH_PROTOCOL*>(
            the_firmware().memory.allocate_pool(path + END_NODE));
    };
    the_firmware().install_protocol(the_firmware().new_handle(), *guid, this);
}

fake_initrd_provider::fake_initrd_provider(bytes initrd) : content(std::move(initrd))
{
    LoadFile = [](EFI_LOAD_FILE2_PROTOCOL* self, const EFI_DEVICE_PATH_PROTOCOL* path, bool policy,
                  UINTN* size, void* buffer) {
        auto& provider = *static_cast<fake_initrd_provider*>(self);
        if (policy || bytes_at(path, 4) != END_NODE)
            return EFI_INVALID_PARAMETER;
        UINTN room = std::exchange(*size, 0x7654321); // which is what a failure leaves there
        ENTER_SERVICE("LoadFile");
        *size = provider.content.size();
        if (buffer == nullptr || room < *size) {
            *size += provider.overestimate;
            return EFI_BUFFER_TOO_SMALL;
        }
        std::copy(provider.content.begin(), provider.content.end(), static_cast<uint8_t*>(buffer));
        return EFI_SUCCESS;
    };
    EFI_HANDLE handle = the_firmware().new_handle();
    EFI_GUID vendor = make_guid(0x5568E427, 0x68FC, 0x4F3D, 0xAC74, 0xCA555231CC68);
    the_firmware().install_protocol(handle, *guid, this);
    the_firmware().set_device_path(handle, device_path_node(4, 3, bytes_at(&vendor, 16)));
}

fake_tpm::fake_tpm()
{
    GetEventLog = [](EFI_TCG2_PROTOCOL* self, EFI_TCG2_EVENT_LOG_FORMAT format, uint64_t* location,
                     uint64_t* last_entry, uint8_t* truncated) {
        ENTER_SERVICE("GetEventLog");
        log_place log = static_cast<fake_tpm*>(self)->logs[format];
        *location = log.location;
        *last_entry = log.last_entry;
        *truncated = true;
        return EFI_SUCCESS;
    };
    HashLogExtendEvent = [](EFI_TCG2_PROTOCOL* self, uint64_t flags, uint64_t data, uint64_t size,
                            EFI_TCG2_EVENT* event) {
        ENTER_SERVICE("HashLogExtendEvent");
        static_cast<fake_tpm*>(self)->measurements.push_back(
            {bytes_at(pointer_at(data), size), bytes_at(event, event->Size)});
        return flags == 0 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
    };
    the_firmware().install_protocol(the_firmware().new_handle(), *guid, this);
}

void fake_tpm::set_log(EFI_TCG2_EVENT_LOG_FORMAT format, const std::vector<bytes>& events)
{
    bytes log;
    for (const bytes& event : events)
        log = log + event;
    uint64_t location = address_of(the_firmware().memory.place(log));
    logs[format] = {location, events.empty() ? 0 : location + log.size() - events.back().size()};
}

bytes tcg_1_2_event(const bytes& data, uint32_t pcr, uint32_t type, uint8_t digest)
{
    return little_endian_words({pcr, type}) + bytes(20, digest) + little_endian(data.size()) + data;
}

bytes spec_id_event()
{
    return tcg_1_2_event(bytes_at("Spec ID Event03", 16) +
                         little_endian_words({0, 0x01000200, 2, 20 << 16 | 4, 32 << 16 | 11}) +
                         bytes(1));
}

bytes agile_event(const bytes& data, uint32_t type, const std::vector<uint16_t>& ids)
{
    bytes event = little_endian_words({7, type, uint32_t(ids.size())});
    for (uint16_t id : ids)
        event = event + little_endian(id, 2) + bytes(id == 4 ? 20 : 32, 0x5D);
    return event + little_endian(data.size()) + data;
}

fake_rng::fake_rng()
{
    GetRNG = [](EFI_RNG_PROTOCOL*, const EFI_GUID* algorithm, UINTN size, uint8_t* output) {
        ENTER_SERVICE("GetRNG");
        if (algorithm != nullptr && guid_text(algorithm) != "E43176D7-B6E8-4827-B784-7FFDC4B68561")
            return EFI_UNSUPPORTED;
        memset(output, algorithm != nullptr ? 0xA1 : 0xA2, size);
        return EFI_SUCCESS;
    };
    the_firmware().install_protocol(the_firmware().new_handle(), *guid, this);
}

graphics_mode make_mode(uint32_t width, uint32_t height, int format, EFI_PIXEL_BITMASK masks)
{
    return {0, width, height, EFI_GRAPHICS_PIXEL_FORMAT{format}, masks, width + 16};
}

fake_display::fake_display(std::vector<graphics_mode> offered, bool has_console)
    : modes(std::move(offered)), state{uint32_t(modes.size()), 0,          modes.data(),
                                       sizeof(graphics_mode),  0x80000000, 0}
{
    Mode = &state;
    QueryMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t number, UINTN* size,
                   graphics_mode** info) {
        ENTER_SERVICE("QueryMode");
        *size = sizeof(graphics_mode);
        const graphics_mode& mode = static_cast<fake_display*>(self)->modes.at(number);
        *info = static_cast<graphics_mode*>(
            the_firmware().memory.allocate_pool(bytes_at(&mode, *size)));
        return EFI_SUCCESS;
    };
    SetMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t number) {
        ENTER_SERVICE("SetMode");
        static_cast<fake_display*>(self)->enter_mode(number);
        return EFI_SUCCESS;
    };
    EFI_HANDLE handle = the_firmware().new_handle();
    the_firmware().install_protocol(handle, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, this);
    if (has_console) {
        the_firmware().install_protocol(
            handle, make_guid(0xD3B36F2C, 0xD551, 0x11D4, 0x9A46, 0x0090273FC14D), nullptr);
    }
}

void fake_display::enter_mode(uint32_t number)
{
    state.Mode = number;
    state.Info = &modes.at(number);
}

fake_pci_device::fake_pci_device(uint32_t its_bus, uint16_t its_class, uint16_t its_command)
    : handle(the_firmware().new_handle()), bus(its_bus), device_class(its_class),
      command(its_command)
{
    GetLocation = [](EFI_PCI_IO_PROTOCOL* self, UINTN* segment, UINTN* on_bus, UINTN* slot,
                     UINTN* function) {
        ENTER_SERVICE("GetLocation");
        *segment = *slot = *function = 1;
        *on_bus = static_cast<fake_pci_device*>(self)->bus;
        return EFI_SUCCESS;
    };
    Pci.Read = [](EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                  UINTN count, void* buffer) {
        ENTER_SERVICE("Pci.Read");
        auto& device = *static_cast<fake_pci_device*>(self);
        if (width != 1 || count != 1 || (offset != 0x04 && offset != 0x0A))
            return EFI_UNSUPPORTED;
        *static_cast<uint16_t*>(buffer) = offset == 0x04 ? device.command : device.device_class;
        return EFI_SUCCESS;
    };
    Pci.Write = [](EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                   UINTN count, void* buffer) {
        ENTER_SERVICE("Pci.Write");
        if (width != 1 || count != 1 || offset != 0x04)
            return EFI_UNSUPPORTED;
        static_cast<fake_pci_device*>(self)->command = *static_cast<uint16_t*>(buffer);
        return EFI_SUCCESS;
    };
    the_firmware().install_protocol(handle, *guid, this);
}

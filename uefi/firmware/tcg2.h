// TCG EFI Protocol Specification, and the event log of the TCG PC Client Platform Firmware Profile.
// All the records are packed, and in a log they lie at any alignment.
#pragma once

#include "uefi/firmware/types.h"

constexpr uint32_t EV_NO_ACTION = 3;
constexpr uint32_t EV_EVENT_TAG = 6;

enum EFI_TCG2_EVENT_LOG_FORMAT : uint32_t {
    EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,
    EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2,
};

// An event of a TCG 1.2 log, and the first of a crypto-agile log. The event data follows.
struct [[gnu::packed]] TCG_PCR_EVENT {
    uint32_t PCRIndex;
    uint32_t EventType;
    uint8_t Digest[20];
    uint32_t EventSize;
};
static_assert(sizeof(TCG_PCR_EVENT) == 32);

// A crypto-agile event. Then come the digests, each after its 16-bit algorithm id, a 32-bit
// EventSize and the event data.
struct [[gnu::packed]] TCG_PCR_EVENT2 {
    uint32_t PCRIndex;
    uint32_t EventType;
    uint32_t DigestCount;
};
static_assert(sizeof(TCG_PCR_EVENT2) == 12);

// The data of a crypto-agile log's first event. The algorithms follow.
struct [[gnu::packed]] TCG_EfiSpecIDEventStruct {
    char signature[16];
    uint32_t platformClass;
    uint8_t specVersionMinor, specVersionMajor, specErrata, uintnSize;
    uint32_t numberOfAlgorithms;
};
static_assert(sizeof(TCG_EfiSpecIDEventStruct) == 28);

struct [[gnu::packed]] TCG_EfiSpecIdEventAlgorithmSize {
    uint16_t algorithmId;
    uint16_t digestSize;
};

// The data of an EV_EVENT_TAG event. The tagged data follows.
struct [[gnu::packed]] TCG_PCClientTaggedEvent {
    uint32_t taggedEventID;
    uint32_t taggedEventDataSize;
};

constexpr uint16_t EFI_TCG2_EVENT_HEADER_VERSION = 1;

struct [[gnu::packed]] EFI_TCG2_EVENT_HEADER {
    uint32_t HeaderSize;
    uint16_t HeaderVersion;
    uint32_t PCRIndex;
    uint32_t EventType;
};
static_assert(sizeof(EFI_TCG2_EVENT_HEADER) == 14);

// An event to be logged. The event data follows.
struct [[gnu::packed]] EFI_TCG2_EVENT {
    uint32_t Size;
    EFI_TCG2_EVENT_HEADER Header;
};
static_assert(sizeof(EFI_TCG2_EVENT) == 18);

NAMED_GUID(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, 0x1E2ED096, 0x30E2, 0x4254, 0xBD89, 0x863BBEF82325);

// Crypto-agile events follow.
struct [[gnu::packed]] EFI_TCG2_FINAL_EVENTS_TABLE {
    uint64_t Version;
    uint64_t NumberOfEvents;
};

NAMED_GUID(EFI_TCG2_PROTOCOL_GUID, 0x607F766C, 0x7455, 0x42BE, 0x930B, 0xE4D76DB2720F);

// clang-format off
struct EFI_TCG2_PROTOCOL {
    static constexpr const EFI_GUID* guid = &EFI_TCG2_PROTOCOL_GUID;

    unused_member GetCapability;
    EFI_STATUS (*GetEventLog)(EFI_TCG2_PROTOCOL*, EFI_TCG2_EVENT_LOG_FORMAT,
                              EFI_PHYSICAL_ADDRESS* location, EFI_PHYSICAL_ADDRESS* last_entry,
                              uint8_t* truncated);
    EFI_STATUS (*HashLogExtendEvent)(EFI_TCG2_PROTOCOL*, uint64_t flags, EFI_PHYSICAL_ADDRESS data,
                                     uint64_t data_size, EFI_TCG2_EVENT* event);
};
// clang-format on
ASSERT_FIRMWARE_OFFSET(EFI_TCG2_PROTOCOL, HashLogExtendEvent, 8);

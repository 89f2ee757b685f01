// The PC's and DOS's own numbers, one definition for the DOS side, which reads
// them, and the stand-in PC, which keeps them: the BIOS data area, text memory,
// the standard handles, device information, DOS's error codes, the answer to a
// critical error and the find record's layout.
#pragma once

#include <cstdint>

namespace dos {

// ---- The BIOS data area (linear addresses).
constexpr std::uint32_t bios_video_mode = 0x449;
constexpr std::uint32_t bios_columns = 0x44A;           // a word
constexpr std::uint32_t bios_page_size = 0x44C;         // a word: bytes of one page
constexpr std::uint32_t bios_page_offset = 0x44E;       // a word: the active page in text memory
constexpr std::uint32_t bios_cursor_positions = 0x450;  // column, row; per page, 8 pages
constexpr std::uint32_t bios_active_page = 0x462;
constexpr std::uint32_t bios_crtc_port = 0x463;         // a word
constexpr std::uint32_t bios_tick_count = 0x46C;        // a doubleword: ticks since midnight
constexpr std::uint32_t ticks_per_day = 0x1800B0;       // where the BIOS starts the count again at 0
constexpr std::uint32_t bios_last_row = 0x484;          // rows - 1; 0 on adapters before the EGA

// ---- Text memory (linear addresses) and the one monochrome text mode.
constexpr std::uint32_t colour_text_memory = 0xB8000;
constexpr std::uint32_t monochrome_text_memory = 0xB0000;
constexpr std::uint8_t monochrome_mode = 7;

// ---- The standard handles.
constexpr std::uint16_t standard_input = 0;
constexpr std::uint16_t standard_output = 1;
constexpr std::uint16_t standard_error = 2;

// ---- Device information (IOCTL 4400h): the bits that make a handle the console.
constexpr std::uint16_t device_console_input = 0x01;
constexpr std::uint16_t device_console_output = 0x02;
constexpr std::uint16_t device_is_character = 0x80;
constexpr std::uint16_t device_console_bits = device_is_character | device_console_input | device_console_output;

// ---- DOS error codes.
constexpr std::uint16_t error_invalid_function = 0x01;
constexpr std::uint16_t error_file_not_found = 0x02;
constexpr std::uint16_t error_path_not_found = 0x03;
constexpr std::uint16_t error_too_many_open_files = 0x04;
constexpr std::uint16_t error_access_denied = 0x05;
constexpr std::uint16_t error_invalid_handle = 0x06;
constexpr std::uint16_t error_no_more_files = 0x12;
constexpr std::uint16_t error_seek = 0x19;
constexpr std::uint16_t error_read_fault = 0x1E;
constexpr std::uint16_t error_file_exists = 0x50;
constexpr std::uint16_t error_fail_on_critical = 0x53;  // the call failed because interrupt 24h answered Fail

// ---- A critical error (no disk, a write-protected disk): DOS's
// interrupt and the handler's answer in AL that makes the DOS call fail
// (DOS 3.0 and later).
constexpr std::uint8_t critical_error_interrupt = 0x24;
constexpr std::uint8_t critical_answer_fail = 3;

// ---- The find record that 4Eh/4Fh fill in (the disk transfer area).
constexpr std::uint32_t find_record_size = 43;
constexpr std::uint32_t find_attribute_at = 0x15;
constexpr std::uint32_t find_time_at = 0x16;  // a word
constexpr std::uint32_t find_date_at = 0x18;  // a word
constexpr std::uint32_t find_size_at = 0x1A;  // a doubleword
constexpr std::uint32_t find_name_at = 0x1E;  // ASCIZ, 13 bytes with the terminator
constexpr std::uint32_t find_name_room = 13;
static_assert(find_name_at + find_name_room == find_record_size, "the name ends the record");

// ---- File attributes.
constexpr std::uint8_t attribute_directory = 0x10;
constexpr std::uint8_t attribute_archive = 0x20;

}  // namespace dos

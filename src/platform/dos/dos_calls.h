// Interrupt 21h as the DOS side uses it: each call with its registers, data
// moved through the transfer buffer in conventional memory.
#pragma once

#include <cstdint>

#include "platform/dos/pc_facts.h"

namespace dos {

// Where things sit in the transfer buffer. A name and the find record never
// share a call with file data, so file data may use the whole buffer.
constexpr std::uint32_t transfer_name_offset = 0;
// ASCIZ, terminator included. DOS itself refuses a name far shorter (its whole
// form must fit 128 bytes), so no name that DOS would take meets this bound:
// it only keeps a long name's bytes inside the room.
constexpr std::uint32_t transfer_name_room = 0x200;
constexpr std::uint32_t transfer_find_offset = 0x200;

std::uint32_t transfer_size();
void transfer_write(std::uint32_t offset, const void* bytes, std::uint32_t length);
void transfer_read(std::uint32_t offset, void* bytes, std::uint32_t length);

struct DosResult {
    bool ok;               // carry clear and the host took the call
    std::uint16_t error;   // DOS error code when not ok (0: the host refused)
};

// Access for open: 0 read (1 write and 2 both are never asked for).
constexpr std::uint8_t access_read = 0;

// Names longer than the transfer buffer's name room fail with error 3 (path not found).
DosResult dos_open(const char* name, std::uint32_t length, std::uint8_t access, std::uint16_t& handle);
DosResult dos_create_new(const char* name, std::uint32_t length, std::uint16_t& handle);  // 5Bh, never an existing file
DosResult dos_close(std::uint16_t handle);
DosResult dos_delete(const char* name, std::uint32_t length);  // 41h
// 3Fh/40h between the handle and the transfer buffer from offset 0; count at
// most transfer_size(). done receives the bytes moved.
DosResult dos_read(std::uint16_t handle, std::uint32_t count, std::uint32_t& done);
DosResult dos_write(std::uint16_t handle, std::uint32_t count, std::uint32_t& done);
// 3Fh into segment:0 of a block of DOS memory; count at most 65535.
DosResult dos_read_at(std::uint16_t handle, std::uint16_t segment, std::uint32_t count, std::uint32_t& done);
// 42h from the start or from the end of the file (DOS's origins 0 and 2; the
// program never seeks from the current position); position receives DX:AX.
constexpr std::uint8_t seek_from_start = 0;
constexpr std::uint8_t seek_from_end = 2;
DosResult dos_seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset, std::uint32_t& position);
DosResult dos_device_information(std::uint16_t handle, std::uint16_t& information);  // 4400h
// Find first/next with the find record (DTA) at transfer_find_offset.
DosResult dos_find_first(const char* pattern, std::uint32_t length, std::uint16_t attributes);
DosResult dos_find_next();
// 62h: the segment of the program's PSP (BX), which DOS never refuses.
std::uint16_t dos_psp_segment();
// 0Bh: the input status, asked for what DOS does meanwhile: it looks for the
// break key, whatever BREAK says.
void dos_input_status();

// Writes all bytes to a handle, a transfer buffer at a time; stops at an error
// or when DOS takes nothing. Returns the bytes written.
std::uint32_t write_to_handle(std::uint16_t handle, const void* bytes, std::uint32_t length);

}  // namespace dos

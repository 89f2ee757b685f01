// Interrupt 21h calls through DPMI's real-mode interrupt service, with names
// and data in the transfer buffer (reached through the run time's selector).
#include "platform/dos/dos_calls.h"

#include "platform/dos/machine.h"

namespace dos {
namespace {

// AH carries the function number and every other field starts at zero. So AL is 0 until a caller
// ORs a value in, and SS:SP is 0, which makes the host supply the real-mode stack. Function 3Dh,
// for example, gives EAX 3D00h.
RealModeRegisters registers_for(std::uint8_t function)
{
    RealModeRegisters registers{};
    registers.eax = std::uint32_t{function} << 8;
    return registers;
}

// DS:DX at an offset in the transfer buffer.
void point_at_transfer(RealModeRegisters& registers, std::uint32_t offset)
{
    // DOS runs in real mode and needs the buffer's segment here; the selector serves only the
    // program's own copies.
    registers.ds = startup_info().transfer_buffer_segment;
    registers.edx = offset;
}

// The registers are updated in place, so after a success callers take their results from the same
// structure.
DosResult call_dos(RealModeRegisters& registers)
{
    // Error 0 marks a refusal by the host: DOS never ran, so AX holds no error code.
    if (!simulate_interrupt(0x21, registers)) return {false, 0};
    if ((registers.flags & carry_flag) != 0) {
        return {false, static_cast<std::uint16_t>(registers.eax & 0xFFFF)};
    }
    return {true, 0};
}

// The name as ASCIZ at the name offset; false when it does not fit.
bool put_name(const char* name, std::uint32_t length)
{
    // The terminator needs a byte too: 511 characters fit the 512-byte room, 512 do not. The find
    // record begins right after the room, so a longer name would run into it.
    if (length >= transfer_name_room) return false;
    const char terminator = 0;
    transfer_write(transfer_name_offset, name, length);
    transfer_write(transfer_name_offset + length, &terminator, 1);
    return true;
}

constexpr DosResult name_too_long{false, error_path_not_found};

// Shared by open and create. The handle is written only on success; after a failure the caller's
// variable keeps its old value.
DosResult open_with(std::uint8_t function, std::uint8_t al, std::uint16_t cx, const char* name,
                    std::uint32_t length, std::uint16_t& handle)
{
    if (!put_name(name, length)) return name_too_long;
    RealModeRegisters registers = registers_for(function);
    registers.eax |= al;
    registers.ecx = cx;
    point_at_transfer(registers, transfer_name_offset);
    DosResult result = call_dos(registers);
    if (result.ok) handle = static_cast<std::uint16_t>(registers.eax & 0xFFFF);
    return result;
}

// Success does not mean that all of count was moved: a read near the end of the file or a write to
// a full disk gives a smaller done. After a failure done is 0.
DosResult move_data(std::uint8_t function, std::uint16_t handle, std::uint16_t segment, std::uint32_t count,
                    std::uint32_t& done)
{
    RealModeRegisters registers = registers_for(function);
    registers.ebx = handle;
    registers.ecx = count;
    registers.ds = segment;  // DX 0: the block's start
    DosResult result = call_dos(registers);
    done = result.ok ? (registers.eax & 0xFFFF) : 0;
    return result;
}

}  // namespace

std::uint32_t transfer_size()
{
    // DOS counts bytes in CX: a larger buffer is used up to what CX can say.
    constexpr std::uint32_t largest_count = 0xFE00;
    // A buffer of 65536 bytes, for example, would put 0 in CX; the cap makes it 65024.
    std::uint32_t size = startup_info().transfer_buffer_size;
    return size > largest_count ? largest_count : size;
}

void transfer_write(std::uint32_t offset, const void* bytes, std::uint32_t length)
{
    write_memory(startup_info().transfer_buffer_selector, offset, bytes, length);
}

void transfer_read(std::uint32_t offset, void* bytes, std::uint32_t length)
{
    read_memory(startup_info().transfer_buffer_selector, offset, bytes, length);
}

DosResult dos_open(const char* name, std::uint32_t length, std::uint8_t access, std::uint16_t& handle)
{
    return open_with(0x3D, access, 0, name, length, handle);
}

DosResult dos_create_new(const char* name, std::uint32_t length, std::uint16_t& handle)
{
    return open_with(0x5B, 0, 0, name, length, handle);
}

DosResult dos_delete(const char* name, std::uint32_t length)
{
    if (!put_name(name, length)) return name_too_long;
    RealModeRegisters registers = registers_for(0x41);
    point_at_transfer(registers, transfer_name_offset);
    return call_dos(registers);
}

DosResult dos_close(std::uint16_t handle)
{
    RealModeRegisters registers = registers_for(0x3E);
    registers.ebx = handle;
    return call_dos(registers);
}

DosResult dos_read(std::uint16_t handle, std::uint32_t count, std::uint32_t& done)
{
    return move_data(0x3F, handle, startup_info().transfer_buffer_segment, count, done);
}

// DOS fills the block directly, without the transfer buffer, so transfer_size() does not limit
// count; the 16 bits of CX do.
DosResult dos_read_at(std::uint16_t handle, std::uint16_t segment, std::uint32_t count, std::uint32_t& done)
{
    return move_data(0x3F, handle, segment, count, done);
}

DosResult dos_write(std::uint16_t handle, std::uint32_t count, std::uint32_t& done)
{
    return move_data(0x40, handle, startup_info().transfer_buffer_segment, count, done);
}

DosResult dos_seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset, std::uint32_t& position)
{
    // The signed offset travels as two 16-bit halves: -2 is FFFFFFFEh, so CX gets FFFFh and DX
    // FFFEh.
    auto bits = static_cast<std::uint32_t>(offset);
    RealModeRegisters registers = registers_for(0x42);
    registers.eax |= origin;
    registers.ebx = handle;
    registers.ecx = bits >> 16;
    registers.edx = bits & 0xFFFF;
    DosResult result = call_dos(registers);
    // DX is the high half: DX 1 and AX 0200h make position 10200h, or 66048.
    if (result.ok) position = ((registers.edx & 0xFFFF) << 16) | (registers.eax & 0xFFFF);
    return result;
}

DosResult dos_device_information(std::uint16_t handle, std::uint16_t& information)
{
    RealModeRegisters registers = registers_for(0x44);
    registers.ebx = handle;  // AL 0: get device information
    DosResult result = call_dos(registers);
    if (result.ok) information = static_cast<std::uint16_t>(registers.edx & 0xFFFF);
    return result;
}

DosResult dos_find_first(const char* pattern, std::uint32_t length, std::uint16_t attributes)
{
    // The transfer area must be set before the search, because 4Eh writes its record wherever that
    // area points. DOS remembers the address, so dos_find_next does not set it again.
    RealModeRegisters set_area = registers_for(0x1A);
    point_at_transfer(set_area, transfer_find_offset);
    DosResult result = call_dos(set_area);
    if (!result.ok) return result;
    if (!put_name(pattern, length)) return name_too_long;
    RealModeRegisters registers = registers_for(0x4E);
    registers.ecx = attributes;
    point_at_transfer(registers, transfer_name_offset);
    return call_dos(registers);
}

// DOS continues from the state kept in the find record. The record must therefore still be intact:
// file data that reaches offset 200h of the transfer buffer overwrites it.
DosResult dos_find_next()
{
    RealModeRegisters registers = registers_for(0x4F);
    return call_dos(registers);
}

std::uint16_t dos_psp_segment()
{
    RealModeRegisters registers = registers_for(0x62);
    simulate_interrupt(0x21, registers);
    return static_cast<std::uint16_t>(registers.ebx & 0xFFFF);
}

void dos_input_status()
{
    RealModeRegisters registers = registers_for(0x0B);
    simulate_interrupt(0x21, registers);
}

// A result below length is the only sign of failure, as the DOS error code is dropped. With length
// 0 no call is made, which matters because a DOS write of zero bytes cuts or extends a file to its
// current position.
std::uint32_t write_to_handle(std::uint16_t handle, const void* bytes, std::uint32_t length)
{
    const auto* source = static_cast<const char*>(bytes);
    std::uint32_t written = 0;
    while (written < length) {
        std::uint32_t piece = length - written;
        if (piece > transfer_size()) piece = transfer_size();
        transfer_write(0, source + written, piece);
        std::uint32_t done = 0;
        if (!dos_write(handle, piece, done).ok || done == 0) break;
        // Advancing by what DOS took, not by the piece, sends the rest of a short write again.
        // With a 65024-byte buffer, 100000 bytes go out as 65024 and then 34976.
        written += done;
    }
    return written;
}

}  // namespace dos

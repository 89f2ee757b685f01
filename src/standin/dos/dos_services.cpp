// Interrupt 21h on the stand-in PC: the file, device, find and end functions
// that the DOS side calls, with DOS's registers, errors and quirks (32-bit file
// positions, a write of 0 bytes cuts the file, a full disk writes short, a
// drive with no disk or a write-protected one calls interrupt 24h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "standin/dos/pc.h"
#include "text/text.h"

namespace standin {
namespace {

// Device information words (IOCTL 4400h).
constexpr std::uint16_t console_device = 0x80D3;  // character device, console in and out
constexpr std::uint16_t null_device = 0x8084;     // character device, the NUL device
constexpr std::uint16_t clock_device = 0x8088;    // character device, the clock device
constexpr std::uint16_t disk_file_on_c = 0x0002;  // a file, drive C
static_assert((console_device & dos::device_console_bits) == dos::device_console_bits, "the side takes it for the console");
static_assert((null_device & dos::device_console_bits) != dos::device_console_bits, "the side takes it for no console");
static_assert((disk_file_on_c & dos::device_is_character) == 0, "a file is no device");

std::uint8_t high_byte(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }
std::uint8_t low_byte(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint16_t word(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

void succeed(dos::RealModeRegisters& registers)
{
    registers.flags = static_cast<std::uint16_t>(registers.flags & ~dos::carry_flag);
}

void set_ax(dos::RealModeRegisters& registers, std::uint16_t value)
{
    registers.eax = (registers.eax & 0xFFFF0000u) | value;
}

void fail(dos::RealModeRegisters& registers, std::uint16_t error)
{
    set_ax(registers, error);
    registers.flags = static_cast<std::uint16_t>(registers.flags | dos::carry_flag);
}

std::uint16_t error_of(int host_error)
{
    switch (host_error) {
    case ENOENT: return dos::error_file_not_found;
    case ENOTDIR: return dos::error_path_not_found;
    case EMFILE:
    case ENFILE: return dos::error_too_many_open_files;
    case EEXIST: return dos::error_file_exists;
    default: return dos::error_access_denied;
    }
}

// DS:DX as a linear address, checked against conventional memory.
std::uint32_t buffer_at(const dos::RealModeRegisters& registers, std::uint32_t length)
{
    std::uint32_t linear = std::uint32_t{registers.ds} * 16 + word(registers.edx);
    if (linear + length > conventional_memory_size) {
        std::fprintf(stderr, "standin: DOS buffer %04X:%04X past conventional memory\n", registers.ds,
                     word(registers.edx));
        std::abort();
    }
    return linear;
}

std::string name_at(const dos::RealModeRegisters& registers)
{
    std::uint32_t linear = buffer_at(registers, 0);
    std::string name;
    while (linear < conventional_memory_size && pc().memory[linear] != 0) {
        name.push_back(static_cast<char>(pc().memory[linear++]));
    }
    return name;
}

// DOS makes every name whole ("C:\DIR\NAME", from the current directory,
// which here is always the root) in a buffer of 128 bytes, its terminator
// included, and refuses a name that does not fit with error 3.
constexpr std::size_t longest_full_name = 127;

bool fits_dos(const std::string& name)
{
    bool drive = name.size() >= 2 && name[1] == ':';
    std::size_t rest = name.size() - (drive ? 2 : 0);
    bool rooted = rest > 0 && (name[drive ? 2 : 0] == '\\' || name[drive ? 2 : 0] == '/');
    return 2 + (rooted ? 0 : 1) + rest <= longest_full_name;
}

// ---- Critical errors (switches DOSDIGEST_FAULT_EMPTY_DRIVE and _PROTECTED_DRIVE).

// The drive a name is on; the current drive is always C:.
char drive_of(const std::string& dos_name)
{
    if (dos_name.size() < 2 || dos_name[1] != ':') return 'C';
    return static_cast<char>(ascii_upper(dos_name[0]));
}

bool on_empty_drive(const std::string& dos_name) { return drive_of(dos_name) == pc().switches.empty_drive; }
bool on_protected_drive(const std::string& dos_name)
{
    return drive_of(dos_name) == pc().switches.protected_drive;
}

// DOS calls the real-mode handler of interrupt 24h. The stand-in runs the one
// handler the side may hold there, "mov al, imm8" (B0) and "iret" (CF), and
// fails the call with error 83 when it answers Fail. Any other vector is the
// DPMI host's own path, which HDPMI32 in raw mode ends in an exception: the
// program is stopped there with 255, as the host stops it.
void critical_error(dos::RealModeRegisters& registers, char drive)
{
    constexpr std::uint32_t critical_vector = dos::critical_error_interrupt * 4;
    std::uint16_t offset = peek_word(critical_vector);
    std::uint16_t segment = peek_word(critical_vector + 2);
    std::uint32_t at = std::uint32_t{segment} * 16 + offset;
    bool handled = (segment != 0 || offset != 0) && peek(at) == 0xB0 && peek(at + 2) == 0xCF;
    if (handled && peek(at + 1) == dos::critical_answer_fail) return fail(registers, dos::error_fail_on_critical);
    std::fprintf(stderr, "standin: a critical error on drive %c: went to %s (vector 24h %04X:%04X)\n", drive,
                 handled ? "a handler whose answer is not modelled" : "the DPMI host, which stops the program",
                 segment, offset);
    terminal_finish();
    std::fflush(stdout);
    std::exit(255);
}

OpenFile* file_of(const dos::RealModeRegisters& registers)
{
    std::uint32_t handle = word(registers.ebx);
    if (handle >= dos_handles || !pc().files[handle].used) return nullptr;
    return &pc().files[handle];
}

int free_handle()
{
    // DOS gives 3 and 4 to AUX and PRN.
    for (int handle = 5; handle < dos_handles; ++handle) {
        if (!pc().files[handle].used) return handle;
    }
    return -1;
}

bool is_directory(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void take_handle(dos::RealModeRegisters& registers, int handle, int fd, bool writing)
{
    struct stat status {};
    bool sequential = fstat(fd, &status) == 0 && !S_ISREG(status.st_mode);
    pc().files[handle] = OpenFile{true, fd, false, writing, 0, sequential};
    set_ax(registers, static_cast<std::uint16_t>(handle));
    succeed(registers);
}

// DOS finds its devices by the last part of a name, in any existing
// directory and with any extension: NUL, C:\DIR\NUL.TXT. NUL and CLOCK$ are
// modelled, the two that a read never ends on; 0 for any other name.
std::uint16_t device_named(const std::string& dos_name)
{
    std::size_t start = dos_name.find_last_of("\\/:");
    start = start == std::string::npos ? 0 : start + 1;
    std::string base = dos_name.substr(start, dos_name.find('.', start) - start);
    for (char& byte : base) byte = static_cast<char>(ascii_upper(byte));
    std::uint16_t device = base == "NUL" ? null_device : (base == "CLOCK$" ? clock_device : 0);
    if (device == 0 || start == 0 || (start == 2 && dos_name[1] == ':')) return device;
    std::string directory;
    bool found = false;
    return resolve_name(dos_name.substr(0, start), directory, found) && found && is_directory(directory) ? device : 0;
}

// A device's read: NUL gives every byte asked for, zeros (as DOSBox's does),
// CLOCK$ its record of the date and time (days since 1980, minutes, hours,
// hundredths, seconds) at each read.
std::uint32_t read_device(std::uint16_t device, std::uint8_t* target, std::uint32_t count)
{
    if (device == null_device) {
        std::memset(target, 0, count);
        return count;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    constexpr std::time_t seconds_per_day = 86400;
    constexpr std::time_t days_1970_to_1980 = 3652;
    auto days = static_cast<std::uint16_t>(now / seconds_per_day - days_1970_to_1980);
    const std::uint8_t record[6] = {low_byte(days), high_byte(days), static_cast<std::uint8_t>(local.tm_min),
                                    static_cast<std::uint8_t>(local.tm_hour), 0,
                                    static_cast<std::uint8_t>(local.tm_sec)};
    std::uint32_t given = count < sizeof record ? count : static_cast<std::uint32_t>(sizeof record);
    std::memcpy(target, record, given);
    return given;
}

// 3Dh (open) and 5Bh (create new, never an existing file).
void open_file(dos::RealModeRegisters& registers, std::uint8_t function)
{
    std::string dos_name = name_at(registers);
    std::string path;
    bool found = false;
    if (!fits_dos(dos_name)) return fail(registers, dos::error_path_not_found);
    std::uint16_t device = function == 0x3D ? device_named(dos_name) : 0;
    if (device != 0) {
        int handle = free_handle();
        if (handle < 0) return fail(registers, dos::error_too_many_open_files);
        int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) return fail(registers, error_of(errno));
        take_handle(registers, handle, fd, (low_byte(registers.eax) & 7) != 0);
        pc().files[handle].device = device;
        return;
    }
    bool writes = function == 0x5B || (low_byte(registers.eax) & 7) != 0;
    if (on_empty_drive(dos_name) || (writes && on_protected_drive(dos_name))) {
        return critical_error(registers, drive_of(dos_name));
    }
    if (!resolve_name(dos_name, path, found)) return fail(registers, dos::error_path_not_found);
    if (function == 0x5B && !pc().switches.race_name.empty()) {
        std::string racer = pc().switches.race_name;
        bool same = racer.size() == dos_name.size() &&
                    std::equal(racer.begin(), racer.end(), dos_name.begin(), [](char a, char b) {
                        return ascii_upper(a) == ascii_upper(b);
                    });
        if (same) {
            // Another program makes the file between the test and the create.
            pc().switches.race_name.clear();
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) ::close(fd);
            found = true;
        }
    }
    if (found && is_directory(path)) return fail(registers, dos::error_access_denied);
    if (function == 0x3D && !found) return fail(registers, dos::error_file_not_found);
    if (function == 0x5B && found) return fail(registers, dos::error_file_exists);
    int handle = free_handle();
    if (handle < 0) return fail(registers, dos::error_too_many_open_files);

    int flags = O_RDWR | O_CREAT | O_EXCL;
    bool writing = true;
    if (function == 0x3D) {
        std::uint8_t access = low_byte(registers.eax) & 7;
        if (access > 2) return fail(registers, dos::error_invalid_function);
        flags = access == 0 ? O_RDONLY : (access == 1 ? O_WRONLY : O_RDWR);
        writing = access != 0;
    }
    // DOS has no FIFOs: a host's opens at once, without waiting for a writer,
    // as a file of no length (what is written to it meanwhile is read on).
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return fail(registers, error_of(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    take_handle(registers, handle, fd, writing);
}

// 41h: a file only; a directory or a missing name is refused as DOS does.
void delete_file(dos::RealModeRegisters& registers)
{
    std::string dos_name = name_at(registers);
    std::string path;
    bool found = false;
    if (fits_dos(dos_name) && (on_empty_drive(dos_name) || on_protected_drive(dos_name))) {
        return critical_error(registers, drive_of(dos_name));
    }
    if (!fits_dos(dos_name) || !resolve_name(dos_name, path, found)) return fail(registers, dos::error_path_not_found);
    if (!found) return fail(registers, dos::error_file_not_found);
    if (is_directory(path) || ::unlink(path.c_str()) != 0) return fail(registers, dos::error_access_denied);
    succeed(registers);
}

void close_file(dos::RealModeRegisters& registers)
{
    OpenFile* file = file_of(registers);
    if (file == nullptr) return fail(registers, dos::error_invalid_handle);
    bool refused = file->writing && !file->standard && pc().switches.close_fails;
    if (!file->standard) ::close(file->fd);
    *file = OpenFile{};
    if (refused) return fail(registers, dos::error_invalid_handle);
    succeed(registers);
}

bool is_regular(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A DOS file read comes back short only at the end of the file. A pipe of the
// host stands for a file here (DOS's own pipes are files, written whole
// before the next program reads them), so its reads wait for the count or
// for its end rather than return what happens to be there.
ssize_t fill_from_stream(int fd, std::uint8_t* target, std::uint32_t count)
{
    std::uint32_t filled = 0;
    while (filled < count) {
        ssize_t got = ::read(fd, target + filled, count - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return filled != 0 ? static_cast<ssize_t>(filled) : -1;
        if (got == 0) break;
        filled += static_cast<std::uint32_t>(got);
    }
    return static_cast<ssize_t>(filled);
}

void read_file(dos::RealModeRegisters& registers)
{
    OpenFile* file = file_of(registers);
    if (file == nullptr) return fail(registers, dos::error_invalid_handle);
    std::uint32_t count = word(registers.ecx);
    std::uint32_t linear = buffer_at(registers, count);
    std::int64_t error_at = pc().switches.read_error_at;
    if (!file->standard && error_at >= 0 && static_cast<std::uint64_t>(error_at) >= file->offset &&
        static_cast<std::uint64_t>(error_at) < file->offset + count) {
        return fail(registers, dos::error_read_fault);
    }
    if (!file->standard) pc().file_reads += 1;
    std::uint8_t* target = &pc().memory[linear];
    ssize_t got = 0;
    if (file->device != 0) {
        got = read_device(file->device, target, count);
    } else if (file->standard) {
        got = ::read(file->fd, target, count);
    } else if (!file->sequential) {
        got = ::pread(file->fd, target, count, static_cast<off_t>(file->offset));
    } else {
        got = fill_from_stream(file->fd, target, count);
    }
    if (got < 0) return fail(registers, dos::error_access_denied);
    file->offset += static_cast<std::uint64_t>(got);
    set_ax(registers, static_cast<std::uint16_t>(got));
    succeed(registers);
}

void write_file(dos::RealModeRegisters& registers)
{
    OpenFile* file = file_of(registers);
    if (file == nullptr) return fail(registers, dos::error_invalid_handle);
    std::uint32_t count = word(registers.ecx);
    std::uint32_t linear = buffer_at(registers, count);
    if (count == 0) {
        // DOS cuts the file at the current position.
        if (!file->standard && ftruncate(file->fd, static_cast<off_t>(file->offset)) != 0) {
            return fail(registers, dos::error_access_denied);
        }
        set_ax(registers, 0);
        return succeed(registers);
    }
    int fd = file->standard && file->fd == dos::standard_output ? pc().output_fd : file->fd;
    std::uint32_t allowed = count;
    std::int64_t& disk_free = pc().switches.disk_free;
    bool on_disk = !file->standard && is_regular(fd);
    if (on_disk && disk_free >= 0 && disk_free < count) allowed = static_cast<std::uint32_t>(disk_free);
    const std::uint8_t* source = &pc().memory[linear];
    std::uint32_t written = 0;
    while (written < allowed) {
        ssize_t done = file->standard ? ::write(fd, source + written, allowed - written)
                                      : ::pwrite(fd, source + written, allowed - written,
                                                 static_cast<off_t>(file->offset + written));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        written += static_cast<std::uint32_t>(done);
    }
    if (written == 0 && allowed != 0) return fail(registers, dos::error_access_denied);
    if (on_disk && disk_free >= 0) disk_free -= written;
    file->offset += written;
    set_ax(registers, static_cast<std::uint16_t>(written));
    succeed(registers);
}

void seek_file(dos::RealModeRegisters& registers)
{
    OpenFile* file = file_of(registers);
    if (file == nullptr) return fail(registers, dos::error_invalid_handle);
    std::uint32_t bits = (word(registers.ecx) << 16) | word(registers.edx);
    auto distance = static_cast<std::int32_t>(bits);
    std::int64_t target = 0;
    switch (low_byte(registers.eax)) {
    case 0: target = bits; break;  // from the start the offset is unsigned
    case 1: target = static_cast<std::int64_t>(file->offset) + distance; break;
    case 2: {
        struct stat status {};
        if (fstat(file->fd, &status) != 0) return fail(registers, dos::error_seek);
        target = status.st_size + distance;
        break;
    }
    default: return fail(registers, dos::error_invalid_function);
    }
    if (target < 0) return fail(registers, dos::error_seek);
    file->offset = static_cast<std::uint64_t>(target);
    // DOS keeps 32 bits of position.
    auto position = static_cast<std::uint32_t>(file->offset);
    set_ax(registers, word(position));
    registers.edx = (registers.edx & 0xFFFF0000u) | (position >> 16);
    succeed(registers);
}

void device_information(dos::RealModeRegisters& registers)
{
    if (low_byte(registers.eax) != 0) return fail(registers, dos::error_invalid_function);
    OpenFile* file = file_of(registers);
    if (file == nullptr) return fail(registers, dos::error_invalid_handle);
    std::uint16_t information = file->device != 0 ? file->device : disk_file_on_c;
    if (file->standard && file->fd == dos::standard_output) {
        if (pc().switches.device_info >= 0) {
            information = static_cast<std::uint16_t>(pc().switches.device_info);
        } else if (pc().output == OutputKind::console) {
            information = console_device;
        } else if (pc().output == OutputKind::null_device) {
            information = null_device;
        }
    } else if (file->standard) {
        information = isatty(file->fd) ? console_device : disk_file_on_c;
    }
    registers.edx = (registers.edx & 0xFFFF0000u) | information;
    set_ax(registers, information);
    succeed(registers);
}

std::uint16_t dos_time(const std::tm& local)
{
    return static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

std::uint16_t dos_date(const std::tm& local)
{
    int year = local.tm_year + 1900 - 1980;
    if (year < 0) year = 0;
    return static_cast<std::uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Fills the find record with the search's next name; false when none is left.
bool next_found(std::uint32_t id)
{
    auto search = pc().searches.find(id);
    if (search == pc().searches.end()) return false;
    Search& found = search->second;
    if (found.next >= found.names.size()) {
        pc().searches.erase(search);
        return false;
    }
    std::size_t at = found.next++;
    std::uint32_t area = pc().disk_transfer_area;
    std::uint8_t* record = &pc().memory[area];  // checked when the area was set
    std::memset(record, 0, dos::find_record_size);
    std::memcpy(record, &id, 4);  // the reserved part holds the search
    record[dos::find_attribute_at] = found.attributes[at];
    std::tm local{};
    auto modified = static_cast<std::time_t>(found.modified[at]);
    localtime_r(&modified, &local);
    std::uint16_t time = dos_time(local);
    std::uint16_t date = dos_date(local);
    std::memcpy(record + dos::find_time_at, &time, 2);
    std::memcpy(record + dos::find_date_at, &date, 2);
    auto size = static_cast<std::uint32_t>(found.sizes[at]);
    std::memcpy(record + dos::find_size_at, &size, 4);
    std::memcpy(record + dos::find_name_at, found.names[at].c_str(), found.names[at].size() + 1);
    return true;
}

void find_first(dos::RealModeRegisters& registers)
{
    std::string pattern = name_at(registers);
    if (!fits_dos(pattern)) return fail(registers, dos::error_path_not_found);
    if (on_empty_drive(pattern)) return critical_error(registers, drive_of(pattern));
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    std::size_t slash = pattern.rfind('/');
    std::string directory_name = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::string directory = ".";
    if (!directory_name.empty()) {
        bool found = false;
        if (!resolve_name(directory_name, directory, found) || !found || !is_directory(directory)) {
            return fail(registers, dos::error_path_not_found);
        }
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        last = pattern.substr(2);
    }
    // The side lists whole directories and matches the names itself
    // (wildcards.cpp), so "*.*" is the only search modelled.
    if (last != "*.*") {
        std::fprintf(stderr, "standin: find-first pattern %s is not modelled\n", last.c_str());
        return fail(registers, dos::error_invalid_function);
    }
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return fail(registers, dos::error_path_not_found);
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    std::sort(names.begin(), names.end());

    bool with_directories = (word(registers.ecx) & dos::attribute_directory) != 0;
    Search search;
    for (const std::string& name : names) {
        // Without long names DOS sees 8.3 names only: longer ones stay hidden.
        if (name.size() > 12) continue;
        struct stat status {};
        if (stat((directory + "/" + name).c_str(), &status) != 0) continue;
        bool directory_entry = S_ISDIR(status.st_mode);
        if (directory_entry && !with_directories) continue;
        search.names.push_back(name);
        search.attributes.push_back(directory_entry ? dos::attribute_directory : dos::attribute_archive);
        search.sizes.push_back(static_cast<std::uint64_t>(status.st_size));
        search.modified.push_back(static_cast<std::int64_t>(status.st_mtime));
    }
    std::uint32_t id = pc().next_search++;
    pc().searches[id] = search;
    if (!next_found(id)) return fail(registers, dos::error_no_more_files);
    succeed(registers);
}

void find_next(dos::RealModeRegisters& registers)
{
    std::uint32_t id = 0;
    std::memcpy(&id, &pc().memory.at(pc().disk_transfer_area), 4);
    if (!next_found(id)) return fail(registers, dos::error_no_more_files);
    succeed(registers);
}

}  // namespace

void dos_service(dos::RealModeRegisters& registers)
{
    terminal_show();
    std::uint8_t function = high_byte(registers.eax);
    if (pc().switches.break_on && function != 0x0B) look_for_break_key();
    switch (function) {
    case 0x0B: return input_status(registers);
    case 0x1A:
        pc().disk_transfer_area = buffer_at(registers, dos::find_record_size);
        return succeed(registers);
    case 0x3D:
    case 0x5B: return open_file(registers, function);
    case 0x3E: return close_file(registers);
    case 0x3F: return read_file(registers);
    case 0x41: return delete_file(registers);
    case 0x40: return write_file(registers);
    case 0x42: return seek_file(registers);
    case 0x44: return device_information(registers);
    case 0x4C: dos::terminate(low_byte(registers.eax));
    case 0x4E: return find_first(registers);
    case 0x4F: return find_next(registers);
    case 0x62: return psp_segment(registers);
    default:
        std::fprintf(stderr, "standin: interrupt 21h function %02Xh is not modelled\n", function);
        return fail(registers, dos::error_invalid_function);
    }
}

}  // namespace standin

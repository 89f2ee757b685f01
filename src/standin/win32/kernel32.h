// The kernel32 subset that windigest calls, declared for Linux, where the
// stand-in implements it over POSIX. Types and values as the Win32 API documents them.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using CHAR = char;
using WCHAR = char16_t;
using HANDLE = void*;
using LPDWORD = DWORD*;
using LPCVOID = const void*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Selectors for GetStdHandle, not handles themselves: -10 as a DWORD is 0xFFFFFFF6.
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
// Not constexpr, since a constant expression may not hold a reinterpret_cast.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Character attributes of console cells.
constexpr WORD FOREGROUND_BLUE = 0x0001;
constexpr WORD FOREGROUND_GREEN = 0x0002;
constexpr WORD FOREGROUND_RED = 0x0004;
constexpr WORD FOREGROUND_INTENSITY = 0x0008;
// The background bits are the foreground ones shifted left by 4, so 0x17 is white (7) on blue (1).
constexpr WORD BACKGROUND_BLUE = 0x0010;
constexpr WORD BACKGROUND_GREEN = 0x0020;
constexpr WORD BACKGROUND_RED = 0x0040;
constexpr WORD BACKGROUND_INTENSITY = 0x0080;

// Either a position counted from 0 or a size in columns and rows, as the use requires.
struct COORD {
    SHORT X;
    SHORT Y;
};

// With inclusive edges the width is Right - Left + 1: 0 to 79 is 80 columns. Right below Left
// means an empty rectangle.
struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;   // inclusive
    SHORT Bottom;  // inclusive
};
using PSMALL_RECT = SMALL_RECT*;

// The two character members share storage; the functions ending in A use AsciiChar.
struct CHAR_INFO {
    union {
        WCHAR UnicodeChar;
        CHAR AsciiChar;
    } Char;
    WORD Attributes;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};
using PCONSOLE_SCREEN_BUFFER_INFO = CONSOLE_SCREEN_BUFFER_INFO*;

// One 64-bit value, or its halves; LowPart comes first, which fits a little-endian machine.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Never defined here, so callers can only pass a pointer to it.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// The functions have C linkage, as kernel32's do: one name each, which a test
// can wrap at link time.
extern "C" {

// ---- Handles and files.
HANDLE GetStdHandle(DWORD nStdHandle);
BOOL DeleteFileA(const char* lpFileName);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_TYPE_PIPE = 3;
DWORD GetFileType(HANDLE hFile);
// ---- Errors: a critical error (no disk, a write-protected disk) fails the
// call instead of asking the user. Returns the mode before.
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
UINT SetErrorMode(UINT uMode);

// ---- Console screen buffers.
BOOL GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo);
// lpWriteRegion goes both ways: the cells wanted on entry, the cells really written on return.
BOOL WriteConsoleOutputA(HANDLE hConsoleOutput, const CHAR_INFO* lpBuffer, COORD dwBufferSize,
                         COORD dwBufferCoord, PSMALL_RECT lpWriteRegion);
BOOL ScrollConsoleScreenBufferA(HANDLE hConsoleOutput, const SMALL_RECT* lpScrollRectangle,
                                const SMALL_RECT* lpClipRectangle, COORD dwDestinationOrigin,
                                const CHAR_INFO* lpFill);
BOOL FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength,
                                COORD dwWriteCoord, LPDWORD lpNumberOfAttrsWritten);
BOOL FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength,
                                 COORD dwWriteCoord, LPDWORD lpNumberOfCharsWritten);
BOOL SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition);
// With bAbsolute FALSE the four edges are offsets added to the present window's edges.
BOOL SetConsoleWindowInfo(HANDLE hConsoleOutput, BOOL bAbsolute, const SMALL_RECT* lpConsoleWindow);

// ---- Clock.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
DWORD GetTickCount();

}  // extern "C"

/* The calls that windigest.exe makes of msvcrt.dll, one line of results each,
 * for holding the test msvcrt.dll against a real one: run under Wine once with
 * Wine's msvcrt.dll and once with ours beside it, the lines must be the same
 * (crt_compare.py). Run in a directory that crt_compare.py lays out.
 *
 *     crt_calls table        every row: the argument vectors of raw command
 *                            lines (through child runs), streams, files, texts
 *     crt_calls exit         leaves buffered streams open and calls exit(3)
 *     crt_calls refusals     what a real msvcrt.dll crashes on (NULL, closed and
 *                            stray streams, NULL names): ours alone, its lines
 *                            held by crt_compare.py against literal ones
 *     crt_calls ...          otherwise prints its own argument vector (a child run)
 *
 * It links no C library: its lines go out through WriteFile, and it imports
 * from msvcrt.dll only the functions that windigest.exe imports.
 */
#define WIN32_LEAN_AND_MEAN
/* The system headers declare toupper as imported; this file has its own. */
#define toupper system_headers_toupper
#include <windows.h>
#undef toupper

/* An unsigned int under a name of its own, so that it cannot clash with the size_t that windows.h
   brings in. It is 32 bits wide, as size_t is in a 32-bit msvcrt.dll, so the prototypes below fit
   only that one. */
typedef unsigned int size_t_;
/* Left incomplete on purpose of use: a stream is only passed back to the functions that gave it,
   and its fields cannot be touched here. */
typedef struct Stream Stream;

/* These prototypes are written by hand and no header checks them, so argument widths and __cdecl
   must match what the DLL exports; a mismatch would link and then go wrong at run time. */
int __cdecl __getmainargs(int* argc, char*** argv, char*** envp, int do_wildcard, int* start_info);
int* __cdecl _errno(void);
int __cdecl _open(const char* name, int flags, ...);
int __cdecl _close(int fd);
Stream* __cdecl _fdopen(int fd, const char* mode);
int __cdecl _fileno(Stream* stream);
long long __cdecl _telli64(int fd);
Stream* __cdecl fopen(const char* name, const char* mode);
size_t_ __cdecl fread(void* data, size_t_ size, size_t_ count, Stream* stream);
size_t_ __cdecl fwrite(const void* data, size_t_ size, size_t_ count, Stream* stream);
int __cdecl fseek(Stream* stream, long offset, int origin);
long __cdecl ftell(Stream* stream);
int __cdecl setvbuf(Stream* stream, char* buffer, int mode, size_t_ size);
int __cdecl fflush(Stream* stream);
int __cdecl fclose(Stream* stream);
int __cdecl toupper(int c);
char* __cdecl _ultoa(unsigned long value, char* text, int radix);
char* __cdecl _ui64toa(unsigned long long value, char* text, int radix);
void* __cdecl malloc(size_t_ size);
void __cdecl free(void* block);
__attribute__((noreturn)) void __cdecl exit(int status);

/* The numbers are part of msvcrt.dll's interface and must stay as they are. o_creat and s_iread
   are both 0x100 but do not meet: the first goes into _open's flags, the second into its
   permission argument. */
enum { o_wronly = 0x1, o_creat = 0x100, o_excl = 0x400, o_binary = 0x8000, s_iread = 0x100, s_iwrite = 0x80 };
/* Modes for setvbuf: 0 is full buffering and 4 is none, again as msvcrt.dll numbers them. */
enum { io_full = 0, io_none = 4 };

/* Defined here because no C library is linked. Compilers may also emit calls to memset for
   clearing or filling memory, so its name and signature must stay the standard ones. */
void* memset(void* target, int value, size_t_ count)
{
    char* to = target;
    while (count-- > 0) *to++ = (char)value;
    return target;
}

static size_t_ length_of(const char* text)
{
    size_t_ length = 0;
    while (text[length] != 0) ++length;
    return length;
}

/* ---- Output, unbuffered, so that a child's lines land in order. ---- */

static void put(const char* bytes, size_t_ count)
{
    /* WriteFile needs a place for the count when it is given no OVERLAPPED, so this variable stays
       even though nobody reads it. */
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count, &written, NULL);
}

static void say(const char* text)
{
    put(text, length_of(text));
}

/* Builds the digits from the end of the array backwards: for -42, '2' goes to index 23, '4' to 22
   and '-' to 21, and the last three characters are written. Unsigned counts widen to long long
   without turning negative. */
static void say_number(long long value)
{
    /* Enough for the 19 digits of the longest magnitude and its sign. */
    char digits[24];
    int count = 0;
    /* The negation is done in unsigned arithmetic, since negating the smallest long long as a
       signed value would overflow. */
    unsigned long long magnitude = value < 0 ? 0 - (unsigned long long)value : (unsigned long long)value;
    /* The body runs before the test, so that 0 still gives one digit. */
    do {
        digits[sizeof digits - 1 - count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[sizeof digits - 1 - count++] = '-';
    put(digits + sizeof digits - count, (size_t_)count);
}

/* Bytes as they are where printable, else \xHH, between brackets. */
static void say_bytes(const char* bytes, size_t_ count)
{
    static const char hex[] = "0123456789ABCDEF";
    say("[");
    for (size_t_ i = 0; i < count; ++i) {
        /* Through unsigned char, because a plain char above 127 may be negative and b >> 4 would
           then index outside the hex table. */
        unsigned char b = (unsigned char)bytes[i];
        /* The backslash is escaped too, so that an escape in the output cannot be mistaken for
           text: a\b comes out as [a\x5Cb]. */
        if (b >= 32 && b < 127 && b != '\\') {
            put((const char*)&b, 1);
        } else {
            char escape[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
            put(escape, 4);
        }
    }
    say("]");
}

/* Shows whatever errno holds now, so a caller that wants one call's value clears it just before
   that call. Printing in between does no harm, as say goes through WriteFile and not through
   msvcrt.dll. */
static void say_errno(void)
{
    say(" errno ");
    say_number(*_errno());
}

static void end_line(void)
{
    say("\r\n");
}

/* ---- Child runs. ---- */

static char own_path[MAX_PATH];

/* Runs this program with the raw command line; returns its exit code. */
static DWORD run_child(const char* command_line)
{
    /* CreateProcessA takes a non-const command line, so the child's line goes over as a copy on
       the stack. */
    char line[1024];
    size_t_ length = length_of(command_line);
    /* The terminator must fit as well, so 1023 characters are the longest line. 999 and 998 are
       codes of this function's own, for a line too long and for a child that did not start. */
    if (length >= sizeof line) return 999;
    /* Up to and including length, which copies the terminator. */
    for (size_t_ i = 0; i <= length; ++i) line[i] = command_line[i];
    STARTUPINFOA start;
    PROCESS_INFORMATION process;
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    /* The program is named by own_path and not by the command line, so the line may begin with any
       name or with broken quoting and this program still runs. own_path must be filled before the
       first call. TRUE lets the child inherit handles, so its output goes where the parent's goes. */
    if (!CreateProcessA(own_path, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
        say("    (could not start)");
        end_line();
        return 998;
    }
    /* Waiting here keeps the order of the output: the child has written all its lines before the
       parent writes its next one, and the exit code is final when it is read. */
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    /* Both handles belong to the caller of CreateProcess; each row would leak two if they were
       left open. */
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

/* The command lines after a program name of the child's choosing. */
static const char* const vector_lines[] = {
    "crt_calls vector a b c",
    "crt_calls vector   a\t b  ",
    "crt_calls vector \"a b\" c",
    "\"C:\\some dir\\crt calls.exe\" vector x",
    "C:\\dir\\crt_calls.exe\\\" vector x",
    "\"unclosed vector x",
    "crt_calls vector a\\b c\\\\d e\\",
    "crt_calls vector a\\\"b",
    "crt_calls vector a\\\\\"b c\" d",
    "crt_calls vector a\\\\\\\"b",
    "crt_calls vector \"c:\\dir\\\\\" x",
    "crt_calls vector \"\"",
    "crt_calls vector \"\" \"\" x",
    "crt_calls vector \"a\"\"b\"",
    "crt_calls vector \"a\"\"\"b c\"",
    "crt_calls vector \"\"\"\"",
    "crt_calls vector a\"b c\"d",
    "crt_calls vector \"open to the end",
    "crt_calls vector a*.txt",
    "crt_calls vector A*.TXT",
    "crt_calls vector \"a*.txt\"",
    "crt_calls vector a\"*\".txt",
    "crt_calls vector a?c.txt",
    "crt_calls vector sub\\*.bin",
    "crt_calls vector sub/*.bin",
    "crt_calls vector s*",
    "crt_calls vector nomatch*.bin",
    "crt_calls vector x.bin a*.txt x.bin",
    "crt_calls vector *.bin",
    "crt_calls vector \"sub\\*.bin\"",
    /* A folder's "." and ".." are no matches. */
    "crt_calls vector sub\\*",
    "crt_calls vector sub\\.*",
    /* The vector's block is full with its NULL at 16 and 32 entries. */
    "crt_calls vector 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15",
    "crt_calls vector 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31",
    /* Longer than the system's names: taken as they are, never expanded. */
    "crt_calls vector "
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa*.txt x",
    "crt_calls vector "
    "sub\\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.bin",
};

/* One row is the raw line, then the child's own argc line, then its exit code. The parent ends its
   line before starting the child, as both write to the same output. */
static void vector_row(const char* line)
{
    say("vector ");
    say_bytes(line, length_of(line));
    end_line();
    DWORD code = run_child(line);
    say("    exit ");
    say_number(code);
    end_line();
}

/* "crt_calls vector sub\" and a pattern of that many characters in all. */
static void long_pattern_row(size_t_ length)
{
    static const char head[] = "crt_calls vector ";
    /* Room for the head, a pattern of up to MAX_PATH characters and the terminator, with a few
       bytes to spare. The buffer is static and refilled by each call. */
    static char line[sizeof head + MAX_PATH + 8];
    size_t_ at = 0;
    for (const char* c = head; *c != 0; ++c) line[at++] = *c;
    const char* folder = "sub\\";
    for (const char* c = folder; *c != 0; ++c) line[at++] = *c;
    for (size_t_ i = 0; i < length - 9; ++i) line[at++] = 'b';
    for (const char* c = "*.bin"; *c != 0; ++c) line[at++] = *c;
    line[at] = 0;
    vector_row(line);
}

static void vector_rows(void)
{
    for (size_t_ i = 0; i < sizeof vector_lines / sizeof vector_lines[0]; ++i) vector_row(vector_lines[i]);
    /* Patterns just short of the system's names and as long as they go. */
    long_pattern_row(MAX_PATH - 1);
    long_pattern_row(MAX_PATH);
}

/* Runs in the child. argc counts the program name, but only the arguments after it are printed.
   The 0 it returns becomes the child's exit code. */
static int print_vector(int count, char** texts)
{
    say("    argc ");
    say_number(count);
    for (int i = 1; i < count; ++i) {
        say(" ");
        say_bytes(texts[i], length_of(texts[i]));
    }
    /* argv[argc] must be a null pointer, which matters most when the vector exactly fills its
       block; this reads that entry. */
    say(texts[count] == NULL ? " (null-ended)" : " (not null-ended)");
    end_line();
    return 0;
}

/* ---- Streams and files. ---- */

static unsigned checksum(const unsigned char* bytes, size_t_ count)
{
    /* Each step multiplies what came before by 31, modulo 2^32, so order counts as well as
       content: the bytes 1, 2 give 33 and the bytes 2, 1 give 63. */
    unsigned sum = 0;
    for (size_t_ i = 0; i < count; ++i) sum = sum * 31 + bytes[i];
    return sum;
}

/* Tells only whether the pointer is null. An address would differ from one DLL or run to the next
   and spoil the comparison of lines. */
static void say_pointer(const char* what, const void* pointer)
{
    say(what);
    say(pointer != NULL ? " gives a stream" : " gives none");
}

/* Shows the first 64 bytes at most. It opens a stream of its own, so it can look at a file that
   another stream still holds open and shows only what has been written out. */
static void show_file(const char* name)
{
    Stream* stream = fopen(name, "rb");
    say("  contents of ");
    say(name);
    if (stream == NULL) {
        say(": none");
        say_errno();
    } else {
        char bytes[64];
        size_t_ got = fread(bytes, 1, sizeof bytes, stream);
        say(": ");
        say_bytes(bytes, got);
        fclose(stream);
    }
    end_line();
}

/* A new file's stream, as windigest makes its result file. */
static Stream* create(const char* name)
{
    /* With o_excl the call fails where the file already exists, so a name left over from an
       earlier run gives no stream here. After _fdopen succeeds, the stream owns the number and
       fclose closes both. */
    int fd = _open(name, o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
    return fd >= 0 ? _fdopen(fd, "wb") : NULL;
}

/* The size is the upper limit for the piece that read_rows is given, since fread puts a whole
   piece here. */
static char read_space[65536];

/* Reads one file from start to end in equal pieces and prints every count that fread returns.
   buffering is 0 for the stream's default, 1 for a full buffer of 8192 bytes and 2 for no buffer. */
static void read_rows(const char* name, int buffering, size_t_ piece)
{
    *_errno() = 0;
    Stream* stream = fopen(name, "rb");
    say("read ");
    say(name);
    say(" in pieces of ");
    say_number(piece);
    say(buffering == 0 ? ", default buffer" : buffering == 1 ? ", an 8192-byte buffer" : ", unbuffered");
    if (stream == NULL) {
        say(": no stream");
        say_errno();
        end_line();
        return;
    }
    if (buffering == 1) {
        /* setvbuf has to come before any other operation on the stream, so it precedes the seeks
           and reads below. */
        say(": setvbuf ");
        say_number(setvbuf(stream, NULL, io_full, 8192));
    }
    if (buffering == 2) {
        say(": setvbuf ");
        say_number(setvbuf(stream, NULL, io_none, 0));
    }
    end_line();
    say("  fseek end ");
    /* The origins are plain numbers in all these calls: 0 is the start, 1 the current place and 2
       the end. */
    say_number(fseek(stream, 0, 2));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fseek start ");
    say_number(fseek(stream, 0, 0));
    say(" ftell ");
    say_number(ftell(stream));
    end_line();
    unsigned sum = 0;
    long long total = 0;
    say("  counts");
    /* At most 40 pieces are read, which bounds the line for a large file: a longer one is read
       only in part, and total and sum cover that part. */
    for (int round = 0; round < 40; ++round) {
        size_t_ got = fread(read_space, 1, piece, stream);
        say(" ");
        say_number(got);
        /* The sum so far is multiplied by 7 for each piece, so it depends on where the pieces were
           cut and not only on the bytes. */
        sum = sum * 7 + checksum((const unsigned char*)read_space, got);
        total += got;
        /* The zero has already been printed and counted into the sum, so the line shows the read
           that found the end. */
        if (got == 0) break;
        /* After two pieces ftell must tell the caller's place, not how far the buffer has read
           ahead: two full pieces of 3000 give 6000. */
        if (round == 1) {
            say(" (ftell ");
            say_number(ftell(stream));
            say(")");
        }
    }
    end_line();
    say("  total ");
    say_number(total);
    say(" sum ");
    say_number(sum);
    say(" fread after the end ");
    say_number(fread(read_space, 1, 10, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();
}

/* A name of 300 characters: past what the system's names hold. */
static char long_name[301];
/* Holds MAX_PATH characters and the terminator, the longest name that long_name_rows asks for. */
static char edge_name[MAX_PATH + 1];

/* In sub, a name of length characters in all, its last part no longer than
 * a host's file names may be. */
static const char* name_of_length(size_t_ length)
{
    /* The name is sub\, a run of e and .txt: for 259 characters that is 4, 251 and 4, and the part
       after the folder is 255 long. The length must be at least 8. */
    size_t_ at = 0;
    for (const char* c = "sub\\"; *c != 0; ++c) edge_name[at++] = *c;
    while (at < length - 4) edge_name[at++] = 'e';
    for (const char* c = ".txt"; *c != 0; ++c) edge_name[at++] = *c;
    edge_name[at] = 0;
    /* The caller gets the shared static array, valid until the next call overwrites it. */
    return edge_name;
}

static void long_name_rows(void)
{
    /* MAX_PATH - 1 characters fit the system's names, MAX_PATH do not. */
    static const size_t_ lengths[] = {MAX_PATH - 1, MAX_PATH};
    for (size_t_ i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
        const char* name = name_of_length(lengths[i]);
        *_errno() = 0;
        say("_open of a ");
        say_number(lengths[i]);
        say("-character name exclusive: ");
        /* The same name is tried twice, first created and then opened for reading, so where the
           create works the fopen below finds the file it made. */
        int fd = _open(name, o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
        say(fd >= 0 ? "gives a number" : "-1");
        say_errno();
        if (fd >= 0) {
            /* Closed before the fopen, so that the file numbers and streams given out later do not
               depend on this row. */
            say(" _close ");
            say_number(_close(fd));
        }
        *_errno() = 0;
        Stream* stream = fopen(name, "rb");
        say_pointer("; fopen rb", stream);
        say_errno();
        if (stream != NULL) {
            say(" fclose ");
            say_number(fclose(stream));
        }
        end_line();
    }

    /* 296 letters and the four characters of .txt make 300. The last element is not written: it is
       zero because the array is static, and that ends the name. */
    for (int i = 0; i < 296; ++i) long_name[i] = 'n';
    for (int i = 0; i < 4; ++i) long_name[296 + i] = ".txt"[i];
    *_errno() = 0;
    say_pointer("fopen of a 300-character name rb:", fopen(long_name, "rb"));
    say_errno();
    end_line();
    *_errno() = 0;
    say("_open of a 300-character name exclusive: ");
    say_number(_open(long_name, o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite));
    say_errno();
    end_line();
}

/* Moves from the current place: where the caller stands, not where the
 * buffer left the file; past 2 GiB ftell gives the low 32 bits. */
static void seek_rows(void)
{
    char bytes[16];
    Stream* stream = fopen("data.bin", "rb");
    say("data.bin: fread ");
    /* Followed by a move of 100 to 3100, a read of 4 to 3104 and a move of -3104 back to 0, given
       that data.bin is long enough. The moves count from the caller's place though the buffer may
       have read further. */
    say_number(fread(read_space, 1, 3000, stream));
    say(" fseek cur 100 ");
    say_number(fseek(stream, 100, 1));
    say(" ftell ");
    say_number(ftell(stream));
    size_t_ got = fread(bytes, 1, 4, stream);
    say(" fread ");
    say_bytes(bytes, got);
    say(" fseek cur -3104 ");
    say_number(fseek(stream, -3104, 1));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fseek cur -1 ");
    *_errno() = 0;
    /* The place is 0 now, so this move and the next would land before the start, and the one after
       them has an origin that does not exist. The ftell at the end shows whether the place is
       still 0. */
    say_number(fseek(stream, -1, 1));
    say_errno();
    say(" fseek set -1 ");
    *_errno() = 0;
    say_number(fseek(stream, -1, 0));
    say_errno();
    say(" fseek origin 3 ");
    *_errno() = 0;
    say_number(fseek(stream, 0, 3));
    say_errno();
    say(" ftell ");
    say_number(ftell(stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();

    stream = create("seek.txt");
    say("seek.txt: fwrite ");
    /* Ten bytes leave the place at 10. Going back 4 and writing "ab" replaces bytes 6 and 7 and
       ends at 8; going on 3 leaves a gap of one byte at 10, and Z lands at 11. The file should
       then show as [012345ab89\x00Z]. */
    say_number(fwrite("0123456789", 1, 10, stream));
    say(" fseek cur -4 ");
    say_number(fseek(stream, -4, 1));
    say(" fwrite ");
    say_number(fwrite("ab", 1, 2, stream));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fseek cur 3 ");
    say_number(fseek(stream, 3, 1));
    say(" fwrite ");
    say_number(fwrite("Z", 1, 1, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();
    show_file("seek.txt");

    stream = fopen("big.bin", "rb");
    say("big.bin: fseek end -10 ");
    say_number(fseek(stream, -10, 2));
    say(" ftell ");
    say_number(ftell(stream));
    say(" _telli64 ");
    /* ftell returns a 32-bit long, while _telli64 gives the file number's whole 64-bit position;
       printing both tells a shortened value from a wrong place. */
    say_number(_telli64(_fileno(stream)));
    say(" fread ");
    /* Asks for more than the 10 bytes that remain, so the count shows where the end is; after the
       move of -4 the next read has 4 left. */
    say_number(fread(read_space, 1, 100, stream));
    say(" fseek cur -4 ");
    say_number(fseek(stream, -4, 1));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fread ");
    say_number(fread(read_space, 1, 100, stream));
    say(" fseek end 2147483647 ");
    /* 2147483647 is the largest offset that the 32-bit long parameter can carry, here added to the
       file's end. */
    say_number(fseek(stream, 2147483647, 2));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fseek set 2147483647 ");
    say_number(fseek(stream, 2147483647, 0));
    say(" fseek cur 2147483647 ");
    /* Two such moves from the start reach 4294967294, which is 2^32 - 2. Its low 32 bits read as a
       signed long are -2, and that is what ftell should print. */
    say_number(fseek(stream, 2147483647, 1));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fread ");
    say_number(fread(read_space, 1, 100, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();

    /* Past 4 GiB: the unread bytes given back when the stream seeks. */
    stream = fopen("huge.bin", "rb");
    say("huge.bin: fseek end -10 ");
    say_number(fseek(stream, -10, 2));
    say(" ftell ");
    say_number(ftell(stream));
    say(" _telli64 ");
    say_number(_telli64(_fileno(stream)));
    say(" fread ");
    /* Of the last 10 bytes 4 are taken and up to 6 wait in the buffer. The move by 0 must keep the
       caller's place, 6 before the end, so the read after it should give 6. */
    say_number(fread(read_space, 1, 4, stream));
    say(" fseek cur 0 ");
    say_number(fseek(stream, 0, 1));
    say(" ftell ");
    say_number(ftell(stream));
    say(" fread ");
    say_number(fread(read_space, 1, 100, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();
}

/* Device names as result names: windigest makes its result with an
 * exclusive create and goes on to the next name only on EEXIST. */
static void device_rows(void)
{
    /* nul.txt is there because Windows may take a device name for the device even with an
       extension. */
    static const char* const names[] = {"CON", "PRN", "AUX", "NUL", "COM1", "LPT1", "CONIN$", "nul.txt"};
    static const char* const modes[] = {"rb"};
    for (size_t_ i = 0; i < sizeof names / sizeof names[0]; ++i) {
        *_errno() = 0;
        int fd = _open(names[i], o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
        say("device ");
        say(names[i]);
        say(": _open exclusive ");
        say(fd >= 0 ? "gives a number" : "-1");
        say_errno();
        if (fd >= 0) {
            say(" _close ");
            say_number(_close(fd));
        }
        for (size_t_ m = 0; m < sizeof modes / sizeof modes[0]; ++m) {
            *_errno() = 0;
            Stream* stream = fopen(names[i], modes[m]);
            say("; fopen ");
            say(modes[m]);
            say_pointer("", stream);
            say_errno();
            if (stream != NULL) {
                say(" fclose ");
                say_number(fclose(stream));
            }
        }
        end_line();
    }
}

static void mode_rows(void)
{
    /* None of these begins with r, w or a, so none is a valid mode; "bw" has the right letters in
       the wrong order. */
    static const char* const modes[] = {"", "z", "+", "bw"};
    for (size_t_ i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        *_errno() = 0;
        say("fopen data.bin mode ");
        say_bytes(modes[i], length_of(modes[i]));
        say_pointer(":", fopen("data.bin", modes[i]));
        say_errno();
        end_line();
    }
}

static void file_rows(void)
{
    *_errno() = 0;
    say_pointer("fopen missing.bin rb", fopen("missing.bin", "rb"));
    say_errno();
    end_line();
    *_errno() = 0;
    say_pointer("fopen nodir\\x.bin rb", fopen("nodir\\x.bin", "rb"));
    say_errno();
    end_line();

    read_rows("data.bin", 0, 4096);
    /* Pieces of 3000 do not divide a buffer of 4096 or 8192 evenly, so some reads must join the
       end of one filling to the start of the next. */
    read_rows("data.bin", 0, 3000);
    read_rows("data.bin", 1, 3000);
    read_rows("data.bin", 2, 3000);
    /* A piece of 65536 is larger than the 8192-byte buffer set above, and it fills read_space
       exactly. */
    read_rows("data.bin", 0, 65536);
    read_rows("empty.bin", 0, 100);
    read_rows("big.bin", 0, 65536);

    /* The files made from here on must not exist before the run, whereas exist.txt must, as its
       row is there for the refused create. */
    Stream* stream = create("new.txt");
    say_pointer("new.txt made", stream);
    say(" setvbuf ");
    say_number(setvbuf(stream, NULL, io_full, 8192));
    say(" fwrite ");
    say_number(fwrite("hello, world", 1, 12, stream));
    say(" ftell ");
    /* Should be 12 although the bytes may still be in the buffer: ftell counts what the caller has
       written. */
    say_number(ftell(stream));
    say(" fwrite 0 ");
    say_number(fwrite("x", 1, 0, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();
    show_file("new.txt");

    *_errno() = 0;
    int fd = _open("exist.txt", o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
    say("_open exist.txt exclusive: ");
    say_number(fd);
    say_errno();
    end_line();
    /* Shows that the refused create left the old contents alone. */
    show_file("exist.txt");
    *_errno() = 0;
    fd = _open("fresh.txt", o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
    say("_open fresh.txt exclusive: ");
    /* Here the number itself is printed, so both DLLs must hand out the same one. A stream left
       open by an earlier row would shift it. */
    say_number(fd);
    stream = fd >= 0 ? _fdopen(fd, "wb") : NULL;
    say_pointer(" _fdopen wb", stream);
    if (stream != NULL) {
        say(" setvbuf ");
        say_number(setvbuf(stream, NULL, io_full, 8192));
        say(" fwrite ");
        say_number(fwrite("ABC.TXT\r\n", 1, 9, stream));
        say(" fflush ");
        say_number(fflush(stream));
        end_line();
        show_file("fresh.txt");  /* written out before the close */
        say("  fflush again ");
        /* With nothing left to write, this should succeed and leave the file as it is. */
        say_number(fflush(stream));
        say(" fclose ");
        say_number(fclose(stream));
    }
    end_line();
    show_file("fresh.txt");
    *_errno() = 0;
    fd = _open("sub", o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
    say("_open sub (a directory) exclusive: ");
    say_number(fd);
    say_errno();
    end_line();
    *_errno() = 0;
    fd = _open("nodir\\x.txt", o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
    say("_open nodir\\x.txt exclusive: ");
    say_number(fd);
    say_errno();
    end_line();
    *_errno() = 0;
    say("_close 40: ");
    say_number(_close(40));
    say_errno();
    end_line();
    /* None of these is an open file: one is negative, two are large, and 40 is small but was not
       given out. */
    static const int bad_numbers[] = {-1, 2000, 0x7FFFFFFF, 40};
    for (size_t_ i = 0; i < sizeof bad_numbers / sizeof bad_numbers[0]; ++i) {
        *_errno() = 0;
        say("_close ");
        say_number(bad_numbers[i]);
        say(": ");
        say_number(_close(bad_numbers[i]));
        say_errno();
        *_errno() = 0;
        say(", _telli64 ");
        say_number(_telli64(bad_numbers[i]));
        say_errno();
        *_errno() = 0;
        say_pointer(", _fdopen", _fdopen(bad_numbers[i], "rb"));
        say_errno();
        end_line();
    }
    long_name_rows();
    seek_rows();
    mode_rows();
    device_rows();
}

/* ---- Texts, memory. ---- */

static void text_rows(void)
{
    /* In the C locale, which a program starts in, just the letters a to z change: 26 of them, from
       97>65 to 122>90. */
    say("toupper changes");
    int changed = 0;
    for (int c = 0; c < 256; ++c) {
        if (toupper(c) != c) {
            say(" ");
            say_number(c);
            say(">");
            say_number(toupper(c));
            ++changed;
        }
    }
    say(" (");
    say_number(changed);
    say(")");
    end_line();

    /* The last two have the top bit set, so a conversion that took the value as signed would show
       a minus sign in radix 10. */
    static const unsigned long values32[] = {0, 1, 9, 10, 59, 1234567890, 2147483648UL, 4294967295UL};
    static const int radixes[] = {10, 16, 2, 36};
    /* The longest text is a 64-bit value in radix 2: 64 digits and the terminator. */
    char text[72];
    for (size_t_ r = 0; r < sizeof radixes / sizeof radixes[0]; ++r) {
        say("_ultoa radix ");
        say_number(radixes[r]);
        for (size_t_ i = 0; i < sizeof values32 / sizeof values32[0]; ++i) {
            /* Both functions return the buffer they were given. The text is read from that buffer,
               so a result placed elsewhere would show. */
            char* result = _ultoa(values32[i], text, radixes[r]);
            say(" ");
            say(result == text ? "" : "(other pointer)");
            say_bytes(text, length_of(text));
        }
        end_line();
    }
    /* 4294967296 is 2^32 and 137438953472 is 2^37. The low half of both is zero, so a conversion
       that lost the upper half would print 0. */
    static const unsigned long long values64[] = {0, 99, 4294967296ULL, 137438953472ULL, 18446744073709551615ULL};
    for (size_t_ r = 0; r < sizeof radixes / sizeof radixes[0]; ++r) {
        say("_ui64toa radix ");
        say_number(radixes[r]);
        for (size_t_ i = 0; i < sizeof values64 / sizeof values64[0]; ++i) {
            char* result = _ui64toa(values64[i], text, radixes[r]);
            say(" ");
            say(result == text ? "" : "(other pointer)");
            say_bytes(text, length_of(text));
        }
        end_line();
    }

    void* block = malloc(300000);
    say(block != NULL ? "malloc 300000 gives a block" : "malloc 300000 gives none");
    /* Writes every byte, to show that the whole block can be used and not just that a pointer came
       back. */
    if (block != NULL) memset(block, 1, 300000);
    free(block);
    say(", freed; malloc 0");
    /* The C standard leaves it open whether this gives a block or null, so the line records which.
       Either result may go to free. */
    block = malloc(0);
    say(block != NULL ? " gives a block" : " gives none");
    free(block);
    say("; free of null");
    free(NULL);
    end_line();
}

/* The child of the exit row: streams left open, one unbuffered. */
static void exit_with_open_streams(void)
{
    Stream* buffered = create("left1.txt");
    setvbuf(buffered, NULL, io_full, 8192);
    /* 19 bytes stay well below the 8192 of the buffer, so nothing forces them out before the
       program ends. */
    fwrite("still in the buffer", 1, 19, buffered);
    int fd = _open("left2.txt", o_creat | o_excl | o_binary | o_wronly, s_iread | s_iwrite);
    Stream* second = _fdopen(fd, "wb");
    fwrite("through _fdopen", 1, 15, second);
    Stream* plain = create("left3.txt");
    fwrite("default buffer", 1, 14, plain);
    /* No stream is flushed or closed first. The three texts reach their files only because exit
       writes out open streams, and the parent's show_file calls look for them. */
    exit(3);
}

/* Calls that a real msvcrt.dll follows into the void: ours refuses them. */
static void refusal_rows(void)
{
    char bytes[4];
    Stream* closed = fopen("data.bin", "rb");
    fclose(closed);
    /* 64 zero bytes that no fopen gave out, passed off as a stream below. */
    static char stray_bytes[64];
    Stream* const streams[] = {NULL, closed, (Stream*)stray_bytes};
    static const char* const what[] = {"null", "closed", "stray"};
    for (int i = 0; i < 3; ++i) {
        Stream* stream = streams[i];
        say(what[i]);
        say(" stream:");
        *_errno() = 0;
        /* errno was cleared once for the whole row, so the value at its end is the last one that
           any of these eight calls set. */
        say(" fread ");
        say_number(fread(bytes, 1, 4, stream));
        say(" fwrite ");
        say_number(fwrite("x", 1, 1, stream));
        say(" fseek ");
        say_number(fseek(stream, 0, 0));
        say(" ftell ");
        say_number(ftell(stream));
        say(" setvbuf ");
        say_number(setvbuf(stream, NULL, io_full, 8192));
        say(" fflush ");
        say_number(fflush(stream));
        say(" fclose ");
        say_number(fclose(stream));
        say(" _fileno ");
        say_number(_fileno(stream));
        say_errno();
        end_line();
    }
    Stream* stream = fopen("data.bin", "rb");
    *_errno() = 0;
    say("null buffers: fread ");
    /* The stream is a good one here, so only the null buffer can be the reason for a refusal. */
    say_number(fread(NULL, 1, 4, stream));
    say(" fwrite ");
    say_number(fwrite(NULL, 1, 4, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();
    /* What windigest never asks for: fopen for writing, appending or
     * updating; _open with any other flags than reading or an exclusive
     * create; _fdopen for appending or updating; a buffer of the caller's. */
    static const char* const modes[] = {"wb", "w", "ab", "a", "r+b", "w+b", "a+", "rb+"};
    say("fopen data.bin in modes");
    for (size_t_ i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        *_errno() = 0;
        say(" ");
        say(modes[i]);
        /* A mode such as "wb", if carried out, would empty data.bin, and the read of 4 bytes
           further down would come up short. */
        say_pointer(":", fopen("data.bin", modes[i]));
        say_errno();
    }
    end_line();
    /* 0x2 is reading and writing, 0x200 is truncating and 0x8 is appending. The sixth creates
       without o_wronly, and the last adds appending to the otherwise accepted set. */
    static const int flags[] = {o_wronly, 0x2, o_wronly | o_creat, o_wronly | 0x200, o_wronly | 0x8, o_creat | o_excl,
                                o_wronly | o_creat | o_excl | 0x8};
    say("_open data.bin with flags");
    for (size_t_ i = 0; i < sizeof flags / sizeof flags[0]; ++i) {
        *_errno() = 0;
        say(" ");
        say_number(flags[i]);
        say(": ");
        say_number(_open("data.bin", flags[i], s_iread | s_iwrite));
        say_errno();
    }
    end_line();
    /* Opened for reading, as the access bits are 0. One number serves all the refused modes below,
       so a refusal must leave it open for the _fdopen with "rb" that follows. */
    int fd = _open("data.bin", o_binary);
    say("_fdopen of a file number in modes");
    static const char* const fd_modes[] = {"ab", "r+b", "w+b"};
    for (size_t_ i = 0; i < sizeof fd_modes / sizeof fd_modes[0]; ++i) {
        *_errno() = 0;
        say(" ");
        say(fd_modes[i]);
        say_pointer(":", _fdopen(fd, fd_modes[i]));
        say_errno();
    }
    stream = _fdopen(fd, "rb");
    *_errno() = 0;
    static char buffer[8192];
    say("; rb: setvbuf with a buffer of the caller's ");
    say_number(setvbuf(stream, buffer, io_full, sizeof buffer));
    say_errno();
    say(" fread ");
    /* Shows that the stream still reads after setvbuf was asked for the caller's buffer. */
    say_number(fread(bytes, 1, 4, stream));
    say(" fclose ");
    say_number(fclose(stream));
    end_line();
    *_errno() = 0;
    say_pointer("null names: fopen", fopen(NULL, "rb"));
    say_pointer(" fopen data.bin null mode", fopen("data.bin", NULL));
    say(" _open ");
    say_number(_open(NULL, 0));
    say_errno();
    end_line();
    /* A pattern's drive stays in front of what it matches, as its folder
     * does (Wine's own msvcrt.dll drops it); Z: is Wine's drive for /, and
     * this folder is its current one there. */
    static const char* const drive_lines[] = {"crt_calls vector Z:x*.bin", "crt_calls vector Z:sub\\q*"};
    for (size_t_ i = 0; i < sizeof drive_lines / sizeof drive_lines[0]; ++i) vector_row(drive_lines[i]);
    /* Starts at a value that the real argument count does not have: this run has two arguments,
       its name and refusals, so a 5 in the output would mean that count was not written. */
    int count = 5;
    say("__getmainargs with null pointers ");
    say_number(__getmainargs(NULL, NULL, NULL, 0, NULL));
    say(" again with its own ");
    char** texts = NULL;
    char** environment = NULL;
    say_number(__getmainargs(&count, &texts, &environment, 0, NULL));
    say(" argc ");
    say_number(count);
    end_line();
}

/* The child prints nothing of its own, so its exit code, which should be 3, completes the line
   begun before it ran. The files are shown only after it has ended. */
static void exit_rows(void)
{
    say("exit 3 with three streams open");
    end_line();
    say("    exit ");
    say_number(run_child("crt_calls exit"));
    end_line();
    show_file("left1.txt");
    show_file("left2.txt");
    show_file("left3.txt");
}

/* The process starts here, with no C startup code before it. The arguments must therefore be
   fetched by hand, and each path has to end in exit, which also writes out open streams. */
void crt_calls_entry(void)
{
    int count = 0;
    char** texts = NULL;
    char** environment = NULL;
    int start_info = 0;
    /* The -1 is the wildcard switch: any value but 0 asks for patterns such as a*.txt to be
       expanded, which the vector rows depend on. */
    int result = __getmainargs(&count, &texts, &environment, -1, &start_info);
    /* With no strcmp at hand, a mode is known by its first letters and its length: 5 for table, 4
       for exit, 8 for refusals. Anything else falls through to print_vector, so a child started by
       a vector row does not start children itself. */
    int table = count == 2 && texts[1][0] == 't' && texts[1][1] == 'a' && length_of(texts[1]) == 5;
    if (count == 2 && texts[1][0] == 'e' && length_of(texts[1]) == 4) exit_with_open_streams();
    if (count == 2 && texts[1][0] == 'r' && length_of(texts[1]) == 8) {
        /* Needed before refusal_rows, whose last rows run children through own_path. */
        GetModuleFileNameA(NULL, own_path, sizeof own_path);
        refusal_rows();
        exit(0);
    }
    if (!table) exit(print_vector(count, texts));
    GetModuleFileNameA(NULL, own_path, sizeof own_path);
    /* Which msvcrt.dll answers: the comparison checks this line apart. */
    char crt_path[MAX_PATH];
    /* GetModuleHandleA finds the copy already loaded for this program's imports, and the path
       shows which file that is. */
    DWORD crt_length = GetModuleFileNameA(GetModuleHandleA("msvcrt.dll"), crt_path, sizeof crt_path);
    say("msvcrt.dll from ");
    say_bytes(crt_path, crt_length);
    end_line();
    say("__getmainargs ");
    say_number(result);
    say(", environment ");
    say(environment != NULL && environment[0] != NULL ? "given" : "missing");
    end_line();
    /* The vector rows must come first, while the folder is as it was laid out. file_rows makes
       seek.txt, which s* would match, and may leave a long name in sub, which sub\* would match. */
    vector_rows();
    file_rows();
    text_rows();
    exit_rows();
    exit(0);
}

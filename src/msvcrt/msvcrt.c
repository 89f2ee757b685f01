/* MSVCRT.DLL for windigest.exe on DOS under HX, which has none: the functions
 * that windigest.exe imports and nothing more, over kernel32 alone, so that
 * HX's kernel32 is all it needs. Shipped in the Windows zip as DOS/MSVCRT.DLL
 * (never beside the program: Windows and Wine keep their own msvcrt.dll).
 *
 * What each function gives is what the program relies on, checked against a
 * real msvcrt.dll by crt_calls.c: the Windows rules for splitting the command
 * line and expanding wildcard arguments (quoted ones too), binary streams with 32-bit offsets
 * (and _telli64 for a position in 64 bits), fopen for reading, a new file
 * for writing through _open's exclusive create and _fdopen, and exit that
 * writes out and closes every stream. Streams do no text-mode translation:
 * "t" and a mode without "b" act as binary (the program opens every file in
 * binary). What the program never asks for (appending, updating,
 * truncating, a buffer of the caller's) is refused as a bad argument.
 *
 * What a real msvcrt.dll would crash on fails here with a clear result: a
 * stream that is not open (NULL, closed, or any other pointer), a bad file
 * number, no memory, a name too long for the system (refused before HX's
 * kernel32 sees it), positions past 2 and 4 GiB, a write that DOS takes
 * without a byte, and DOSBox's writes lost at the close (_close reads the
 * length back).
 *
 * Under HX alone, a disk file opened for reading is read with DOS's own
 * calls through a block of conventional memory, for speed (see "Reads of
 * disk files under HX"); everywhere else, and wherever that is not sound,
 * through ReadFile.
 */
#define WIN32_LEAN_AND_MEAN
/* The system headers declare toupper as imported; this file has its own. */
#define toupper system_headers_toupper
#include <windows.h>
#undef toupper

#define CRT_EXPORT __cdecl

/* The C library's numbers, as a Windows C library has them. */
enum {
    crt_enoent = 2, crt_ebadf = 9, crt_enomem = 12, crt_eacces = 13, crt_eexist = 17, crt_einval = 22,
    crt_emfile = 24, crt_enospc = 28,
};
enum { o_wronly = 0x1, o_creat = 0x100, o_excl = 0x400, o_text = 0x4000, o_binary = 0x8000 };
enum { io_full = 0x0000, io_line = 0x0040, io_none = 0x0004 };
enum { seek_set = 0, seek_cur = 1, seek_end = 2 };

typedef unsigned int size_t_;

/* ---- Memory, errno. ---- */

static int error_number;

void* memcpy(void* target, const void* source, size_t_ count);

int* CRT_EXPORT _errno(void)
{
    return &error_number;
}

#if MSVCRT_MALLOC_FAULTS
/* The test build only (tests/msvcrt_dll): TEST_MSVCRT_FAIL_MALLOC=N fails the
 * program's Nth call of malloc, TEST_MSVCRT_FAIL_OWN=N the DLL's own Nth
 * block, so that a test reaches each out-of-memory path;
 * TEST_MSVCRT_WRITES_NOTHING=1 makes every write of a stream succeed with
 * no byte written, as DOS does on a full disk. Each read once. */
static long number_from(const char* variable)
{
    char text[16];
    DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
    long number = 0;
    if (length == 0 || length >= sizeof text) return 0;
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

static int refused(const char* variable, long* wanted, long* calls)
{
    if (*wanted < 0) *wanted = number_from(variable);
    return ++*calls == *wanted;
}

static long failing_malloc = -1, malloc_calls, failing_own = -1, own_calls, writes_nothing = -1;
#define REFUSED_MALLOC() refused("TEST_MSVCRT_FAIL_MALLOC", &failing_malloc, &malloc_calls)
#define REFUSED_OWN() refused("TEST_MSVCRT_FAIL_OWN", &failing_own, &own_calls)

static int write_takes_nothing(void)
{
    if (writes_nothing < 0) writes_nothing = number_from("TEST_MSVCRT_WRITES_NOTHING");
    return writes_nothing != 0;
}
#define WRITE_TAKES_NOTHING() write_takes_nothing()

/* The test build's guards: a fault that no call's result shows ends the
 * process with 99 and a line on standard output. Every block carries a
 * guard word past its end, checked when it is freed and, for the vectors,
 * once they are built; every name handed to kernel32 is shorter than
 * MAX_PATH. */
static void guard_failed(const char* what)
{
    static const char head[] = "msvcrt guard: ";
    DWORD written = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, head, sizeof head - 1, &written, NULL);
    const char* end = what;
    while (*end != 0) ++end;
    WriteFile(out, what, (DWORD)(end - what), &written, NULL);
    WriteFile(out, "\r\n", 2, &written, NULL);
    ExitProcess(99);
}

enum { guard_word = 0x5AFE6A4D };

static void guard_block(void* block)
{
    if (block == NULL) return;
    SIZE_T size = HeapSize(GetProcessHeap(), 0, block) - sizeof(DWORD);
    DWORD word;
    memcpy(&word, (char*)block + size, sizeof word);
    if (word != guard_word) guard_failed("a block written past its end");
}

static void guard_name(const char* name)
{
    size_t_ length = 0;
    while (name[length] != 0) ++length;
    if (length >= MAX_PATH) guard_failed("a name of MAX_PATH characters or more reached kernel32");
}
#define GUARD_BYTES sizeof(DWORD)
#define GUARD_BLOCK(block) guard_block(block)
#define GUARD_NAME(name) guard_name(name)
#else
#define REFUSED_MALLOC() 0
#define REFUSED_OWN() 0
#define WRITE_TAKES_NOTHING() 0
#define GUARD_BYTES 0
#define GUARD_BLOCK(block) ((void)0)
#define GUARD_NAME(name) ((void)0)
#endif

static void* heap_block(size_t_ size)
{
    void* block = HeapAlloc(GetProcessHeap(), 0, (size != 0 ? size : 1) + GUARD_BYTES);
    if (block == NULL) error_number = crt_enomem;
#if MSVCRT_MALLOC_FAULTS
    if (block != NULL) {
        DWORD word = guard_word;
        memcpy((char*)block + (size != 0 ? size : 1), &word, sizeof word);
    }
#endif
    return block;
}

/* The DLL's own blocks. */
static void* allocate(size_t_ size)
{
    if (REFUSED_OWN()) {
        error_number = crt_enomem;
        return NULL;
    }
    return heap_block(size);
}

void* CRT_EXPORT malloc(size_t_ size)
{
    if (REFUSED_MALLOC()) {
        error_number = crt_enomem;
        return NULL;
    }
    return heap_block(size);
}

void CRT_EXPORT free(void* block)
{
    GUARD_BLOCK(block);
    if (block != NULL) HeapFree(GetProcessHeap(), 0, block);
}

/* Compiled code may call these; not exported. */
void* memcpy(void* target, const void* source, size_t_ count)
{
    char* to = target;
    const char* from = source;
    while (count-- > 0) *to++ = *from++;
    return target;
}

void* memset(void* target, int value, size_t_ count)
{
    char* to = target;
    while (count-- > 0) *to++ = (char)value;
    return target;
}

static size_t_ text_length(const char* text)
{
    size_t_ length = 0;
    while (text[length] != 0) ++length;
    return length;
}

/* Names longer than the system's ANSI calls take fail as they do on Windows
 * ("not found"), before HX's kernel32 sees them. */
static int name_fits(const char* name)
{
    for (size_t_ length = 0; name[length] != 0; ++length) {
        if (length + 1 >= MAX_PATH) return 0;
    }
    return 1;
}

/* The C library's error number for the last kernel32 failure. */
static void set_error_from_system(void)
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        error_number = crt_enoent;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        error_number = crt_eexist;
        break;
    case ERROR_TOO_MANY_OPEN_FILES:
        error_number = crt_emfile;
        break;
    case ERROR_INVALID_HANDLE:
        error_number = crt_ebadf;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        error_number = crt_enomem;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        error_number = crt_enospc;
        break;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
        error_number = crt_einval;
        break;
    default:
        /* Access denied, sharing and lock violations, a name that is a directory. */
        error_number = crt_eacces;
        break;
    }
}

/* ---- Texts. ---- */

int CRT_EXPORT toupper(int c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

static char* digits_of(unsigned long long value, char* text, int radix)
{
    char reversed[66];
    int count = 0;
    if (radix < 2 || radix > 36) {
        text[0] = 0;
        return text;
    }
    do {
        int digit = (int)(value % (unsigned)radix);
        reversed[count++] = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= (unsigned)radix;
    } while (value != 0);
    for (int i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
    text[count] = 0;
    return text;
}

char* CRT_EXPORT _ultoa(unsigned long value, char* text, int radix)
{
    return digits_of(value, text, radix);
}

char* CRT_EXPORT _ui64toa(unsigned long long value, char* text, int radix)
{
    return digits_of(value, text, radix);
}

/* ---- The argument vector. ---- */

/* Grows as the vector is built; it lives until the process ends. */
typedef struct {
    char** items;
    int count;
    int room;
} Vector;

static int vector_add(Vector* vector, char* text)
{
    if (vector->count + 1 >= vector->room) {
        int room = vector->room == 0 ? 16 : vector->room * 2;
        char** items = allocate(sizeof(char*) * (size_t_)room);
        if (items == NULL) return 0;
        for (int i = 0; i < vector->count; ++i) items[i] = vector->items[i];
        free(vector->items);
        vector->items = items;
        vector->room = room;
    }
    vector->items[vector->count++] = text;
    vector->items[vector->count] = NULL;
    return 1;
}

static char* copy_text(const char* text, size_t_ length)
{
    char* copy = allocate(length + 1);
    if (copy == NULL) return NULL;
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

static int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* One argument after the program name, from *cursor into out; the cursor
 * moves past it. Quotes do not keep a pattern from being expanded. 2n backslashes before a quote give n backslashes and the
 * quote opens or closes a quoted part; 2n+1 give n and a literal quote;
 * backslashes before anything else stand for themselves. Inside a quoted
 * part, a doubled quote gives one literal quote and the part goes on. */
static size_t_ next_argument(const char** cursor, char* out)
{
    const char* s = *cursor;
    size_t_ length = 0;
    int in_quotes = 0;
    while (*s != 0 && (in_quotes || !is_blank(*s))) {
        if (*s == '\\') {
            size_t_ backslashes = 0;
            while (*s == '\\') {
                ++backslashes;
                ++s;
            }
            if (*s == '"') {
                for (size_t_ i = 0; i < backslashes / 2; ++i) out[length++] = '\\';
                if (backslashes % 2 == 1) {
                    out[length++] = '"';
                    ++s;
                }
            } else {
                for (size_t_ i = 0; i < backslashes; ++i) out[length++] = '\\';
            }
        } else if (*s == '"') {
            ++s;
            if (in_quotes && *s == '"') {
                out[length++] = '"';
                ++s;
            } else {
                in_quotes = !in_quotes;
            }
        } else {
            out[length++] = *s++;
        }
    }
    *cursor = s;
    return length;
}

static int has_wildcard(const char* text)
{
    for (; *text != 0; ++text) {
        if (*text == '*' || *text == '?') return 1;
    }
    return 0;
}

/* The names that the pattern matches, with the pattern's directory part in
 * front, in the order the system finds them; "." and ".." left out. Returns
 * the number added, 0 when nothing matched, -1 when memory ran out. */
static int expand(Vector* vector, const char* pattern)
{
    if (!name_fits(pattern)) return 0;
    size_t_ directory = 0;
    for (size_t_ i = 0; pattern[i] != 0; ++i) {
        if (pattern[i] == '\\' || pattern[i] == '/' || pattern[i] == ':') directory = i + 1;
    }
    WIN32_FIND_DATAA found;
    GUARD_NAME(pattern);
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int added = 0;
    do {
        const char* name = found.cFileName;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        size_t_ length = text_length(name);
        char* text = allocate(directory + length + 1);
        if (text == NULL || !vector_add(vector, text)) {
            added = -1;
            break;
        }
        memcpy(text, pattern, directory);
        memcpy(text + directory, name, length + 1);
        ++added;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return added;
}

static Vector argument_vector;
static Vector environment_vector;

/* No memory for the vectors: the run cannot start. A real msvcrt.dll ends
 * the process here too; the words and the code are the program's own for
 * the same lack. */
static void out_of_memory(void)
{
    static const char text[] = "Out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &written, NULL);
    ExitProcess(1);
}

static void build_vectors(int do_wildcard)
{
    const char* line = GetCommandLineA();
    char* scratch = allocate(text_length(line) + 1);
    if (scratch == NULL) out_of_memory();
    /* The program name: to the closing quote when it starts with one,
     * else to the first blank; backslashes are plain characters. */
    const char* s = line;
    const char* start;
    size_t_ length;
    if (*s == '"') {
        start = ++s;
        while (*s != 0 && *s != '"') ++s;
        length = (size_t_)(s - start);
        if (*s == '"') ++s;
    } else {
        start = s;
        while (*s != 0 && !is_blank(*s)) ++s;
        length = (size_t_)(s - start);
    }
    char* name = copy_text(start, length);
    if (name == NULL || !vector_add(&argument_vector, name)) out_of_memory();
    for (;;) {
        while (is_blank(*s)) ++s;
        if (*s == 0) break;
        length = next_argument(&s, scratch);
        char* text = copy_text(scratch, length);
        if (text == NULL) out_of_memory();
        if (do_wildcard != 0 && has_wildcard(text)) {
            int added = expand(&argument_vector, text);
            if (added < 0) out_of_memory();
            if (added > 0) {
                free(text);
                continue;
            }
        }
        if (!vector_add(&argument_vector, text)) out_of_memory();
    }
    free(scratch);

    /* The entries point into the system's block, which is never given back. */
    char* block = GetEnvironmentStringsA();
    for (char* entry = block; entry != NULL && *entry != 0; entry += text_length(entry) + 1) {
        /* Entries such as "=C:=C:\" are the system's, not the program's. */
        if (*entry == '=') continue;
        if (!vector_add(&environment_vector, entry)) out_of_memory();
    }
    if (environment_vector.items == NULL && !vector_add(&environment_vector, NULL)) out_of_memory();
    GUARD_BLOCK(argument_vector.items);
    GUARD_BLOCK(environment_vector.items);
}

int CRT_EXPORT __getmainargs(int* argc, char*** argv, char*** envp, int do_wildcard, void* start_info)
{
    (void)start_info;
    if (argc == NULL || argv == NULL || envp == NULL) return -1;
    if (argument_vector.items == NULL) build_vectors(do_wildcard);
    *argc = argument_vector.count;
    *argv = argument_vector.items;
    *envp = environment_vector.items;
    return 0;
}

/* ---- Low-level files. ---- */

#define FILE_SLOTS 64
static HANDLE file_handles[FILE_SLOTS];
static int file_slots_ready;
/* Where each file stands, as its moves tell (reads, writes, seeks), and the
 * end of what was written to it; a file opened for writing keeps its name
 * for the check at its close. */
static long long file_at[FILE_SLOTS];
static long long written_end[FILE_SLOTS];
static char written_names[FILE_SLOTS][MAX_PATH];
/* Under HX, the DOS handle (plus one; 0: none) through which a disk file
 * opened for reading is read by the DLL's own DOS reads. */
static unsigned int dos_read_handles[FILE_SLOTS];
static int on_hx;
static int dos_handle_behind(HANDLE handle, unsigned int* dos);
static int read_from_dos(int fd, char* bytes, size_t_ count, DWORD* got);

static void prepare_file_slots(void)
{
    if (file_slots_ready) return;
    for (int i = 0; i < FILE_SLOTS; ++i) file_handles[i] = INVALID_HANDLE_VALUE;
    file_handles[0] = GetStdHandle(STD_INPUT_HANDLE);
    file_handles[1] = GetStdHandle(STD_OUTPUT_HANDLE);
    file_handles[2] = GetStdHandle(STD_ERROR_HANDLE);
    file_slots_ready = 1;
}

static HANDLE handle_of(int fd)
{
    prepare_file_slots();
    if (fd < 0 || fd >= FILE_SLOTS) return INVALID_HANDLE_VALUE;
    return file_handles[fd];
}

/* The file stands at low and high, as SetFilePointer gave them. */
static void moved(int fd, DWORD low, LONG high)
{
    if (fd >= 0 && fd < FILE_SLOTS) file_at[fd] = (long long)high << 32 | low;
}

/* Two kinds of open, the program's: an existing file for reading, and a new
 * file for writing that is never one that exists (the result file). Any
 * other flags (read and write, truncate, append, a create that may open an
 * existing file) are refused as a bad argument. */
int CRT_EXPORT _open(const char* name, int flags, ...)
{
    prepare_file_slots();
    int kind = flags & ~(o_text | o_binary);
    if (name == NULL || (kind != 0 && kind != (o_wronly | o_creat | o_excl))) {
        error_number = crt_einval;
        return -1;
    }
    if (!name_fits(name)) {
        error_number = crt_enoent;
        return -1;
    }
    int fd = 3;
    while (fd < FILE_SLOTS && file_handles[fd] != INVALID_HANDLE_VALUE) ++fd;
    if (fd == FILE_SLOTS) {
        error_number = crt_emfile;
        return -1;
    }
    DWORD access = kind != 0 ? GENERIC_WRITE : GENERIC_READ;
    DWORD disposition = kind != 0 ? CREATE_NEW : OPEN_EXISTING;
    GUARD_NAME(name);
    HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, disposition,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
        set_error_from_system();
        /* On DOS under HX an exclusive create over an existing directory fails
         * as "file not found"; Windows' C library says EEXIST, as for a file.
         * Only a directory: a device name (CON, PRN) has attributes too, and
         * there the system's error stands, so that no caller takes it for a
         * file that is merely there. */
        DWORD attributes = disposition == CREATE_NEW && error_number != crt_eexist ? GetFileAttributesA(name)
                                                                                   : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error_number = crt_eexist;
        }
        return -1;
    }
    /* The probe for the DOS handle moves the file; one that cannot be put
     * back at its start is not handed out. */
    unsigned int dos = 0;
    if (kind == 0 && !dos_handle_behind(handle, &dos)) {
        set_error_from_system();
        CloseHandle(handle);
        return -1;
    }
    file_handles[fd] = handle;
    file_at[fd] = 0;
    written_end[fd] = 0;
    written_names[fd][0] = 0;
    dos_read_handles[fd] = dos;
    if (access & GENERIC_WRITE) memcpy(written_names[fd], name, text_length(name) + 1);
    return fd;
}

/* The length of the file of that name, read back through a handle of its
 * own; -1 when it cannot be opened. */
static long long length_on_disk(const char* name)
{
    GUARD_NAME(name);
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    long long length = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? -1 : (long long)high << 32 | low;
    CloseHandle(handle);
    return length;
}

int CRT_EXPORT _close(int fd)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        error_number = crt_ebadf;
        return -1;
    }
    file_handles[fd] = INVALID_HANDLE_VALUE;
    dos_read_handles[fd] = 0;
    /* DOSBox takes every write to a full disk and loses the bytes at the
     * close without a word (its own and its host's): a disk file that was
     * written to must hold, read back after the close, every byte up to the
     * end of what was written. */
    int check = fd >= 3 && written_end[fd] > 0 && written_names[fd][0] != 0 && GetFileType(handle) == FILE_TYPE_DISK;
    if (!CloseHandle(handle)) {
        set_error_from_system();
        return -1;
    }
    if (check && length_on_disk(written_names[fd]) < written_end[fd]) {
        error_number = crt_enospc;
        return -1;
    }
    return 0;
}

/* ---- Streams. ---- */

enum { default_buffer_size = 4096 };

typedef struct Stream {
    int fd;
    int readable, writable;
    int error, at_end;
    char* buffer;
    size_t_ size;          /* the buffer's size; 0 before the first transfer */
    int unbuffered;
    size_t_ filled;        /* bytes read into the buffer */
    size_t_ taken;         /* of those, bytes handed out */
    size_t_ pending;       /* bytes written into the buffer, not yet to the file */
    int in_use;
} Stream;

/* The streams are records of a fixed table, as a real msvcrt.dll keeps
 * them: opening one needs no memory, so that a result file once made is
 * never left without its stream. */
static Stream streams[FILE_SLOTS];

/* A stream that this DLL opened and has not closed; anything else, NULL
 * included, is refused as a bad argument instead of being followed. */
static int is_open(const Stream* stream)
{
    for (int i = 0; i < FILE_SLOTS; ++i) {
        if (stream == &streams[i] && streams[i].in_use) return 1;
    }
    error_number = crt_einval;
    return 0;
}

/* "r" or "w" ("b" or "t" after it change nothing: every stream is binary):
 * the program reads its input and writes its new result file, no more. "a"
 * and "+" are refused as a bad argument. */
static int parse_mode(const char* mode, Stream* stream)
{
    if (mode[0] != 'r' && mode[0] != 'w') return 0;
    for (const char* m = mode + 1; *m != 0; ++m) {
        if (*m == '+') return 0;
    }
    stream->readable = mode[0] == 'r';
    stream->writable = mode[0] == 'w';
    return 1;
}

static Stream* new_stream(int fd, Stream* modes)
{
    Stream* stream = streams;
    while (stream < streams + FILE_SLOTS && stream->in_use) ++stream;
    if (stream == streams + FILE_SLOTS) {
        error_number = crt_emfile;
        return NULL;
    }
    memset(stream, 0, sizeof(Stream));
    stream->fd = fd;
    stream->readable = modes->readable;
    stream->writable = modes->writable;
    stream->in_use = 1;
    return stream;
}

/* For reading only: a file to write is made by _open, never opened by name. */
Stream* CRT_EXPORT fopen(const char* name, const char* mode)
{
    Stream modes;
    if (name == NULL || mode == NULL || mode[0] != 'r' || !parse_mode(mode, &modes)) {
        error_number = crt_einval;
        return NULL;
    }
    int fd = _open(name, 0);
    if (fd < 0) return NULL;
    Stream* stream = new_stream(fd, &modes);
    if (stream == NULL) _close(fd);
    return stream;
}

Stream* CRT_EXPORT _fdopen(int fd, const char* mode)
{
    Stream modes;
    if (handle_of(fd) == INVALID_HANDLE_VALUE) {
        error_number = crt_ebadf;
        return NULL;
    }
    if (mode == NULL || !parse_mode(mode, &modes)) {
        error_number = crt_einval;
        return NULL;
    }
    return new_stream(fd, &modes);
}

/* The stream's own buffer of that size, or none; a buffer of the caller's
 * is refused as a bad argument (the program never gives one). */
int CRT_EXPORT setvbuf(Stream* stream, char* buffer, int mode, size_t_ size)
{
    if (!is_open(stream) || (mode != io_full && mode != io_line && mode != io_none)) return -1;
    if (buffer != NULL) {
        error_number = crt_einval;
        return -1;
    }
    if (mode != io_none && (size < 2 || size > 0x7FFFFFFF)) return -1;
    free(stream->buffer);
    stream->buffer = NULL;
    stream->filled = stream->taken = stream->pending = 0;
    if (mode == io_none) {
        stream->unbuffered = 1;
        stream->size = 0;
        return 0;
    }
    stream->unbuffered = 0;
    stream->buffer = allocate(size);
    if (stream->buffer == NULL) return -1;
    stream->size = size & ~1U;
    return 0;
}

static int ensure_buffer(Stream* stream)
{
    if (stream->unbuffered || stream->buffer != NULL) return 1;
    stream->buffer = allocate(default_buffer_size);
    if (stream->buffer == NULL) {
        stream->unbuffered = 1;
        return 1;
    }
    stream->size = default_buffer_size;
    return 1;
}

/* Writes all of the bytes to the file; 0 on a failure or a short write. */
static int write_all(Stream* stream, const char* bytes, size_t_ count)
{
    HANDLE handle = handle_of(stream->fd);
    while (count > 0) {
        DWORD written = 0;
        if (WRITE_TAKES_NOTHING()) {
            /* The test build's full disk: success, and no byte. */
        } else if (!WriteFile(handle, bytes, count, &written, NULL)) {
            set_error_from_system();
            return 0;
        }
        if (written == 0) {
            error_number = crt_enospc;
            return 0;
        }
        file_at[stream->fd] += written;
        if (file_at[stream->fd] > written_end[stream->fd]) written_end[stream->fd] = file_at[stream->fd];
        bytes += written;
        count -= written;
    }
    return 1;
}

/* The buffered bytes out to the file, or the unread ones given back; 0 on a
 * write failure. */
static int settle(Stream* stream)
{
    if (stream->pending > 0) {
        size_t_ pending = stream->pending;
        stream->pending = 0;
        if (!write_all(stream, stream->buffer, pending)) {
            stream->error = 1;
            return 0;
        }
    }
    if (stream->filled > stream->taken) {
        LONG back = -(LONG)(stream->filled - stream->taken);
        LONG high = -1;
        DWORD low = SetFilePointer(handle_of(stream->fd), back, &high, FILE_CURRENT);
        if (low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR) moved(stream->fd, low, high);
    }
    stream->filled = stream->taken = 0;
    return 1;
}

size_t_ CRT_EXPORT fwrite(const void* data, size_t_ size, size_t_ count, Stream* stream)
{
    if (!is_open(stream) || data == NULL || size == 0 || count == 0) return 0;
    if (!stream->writable) {
        stream->error = 1;
        error_number = crt_ebadf;
        return 0;
    }
    if (stream->filled > 0 && !settle(stream)) return 0;
    ensure_buffer(stream);
    unsigned long long total = (unsigned long long)size * count;
    if (total > 0xFFFFFFFFU) total = 0xFFFFFFFFU / size * size;
    const char* bytes = data;
    size_t_ left = (size_t_)total;
    while (left > 0) {
        if (stream->unbuffered || (stream->pending == 0 && left >= stream->size)) {
            /* Straight to the file: whole buffers' worth, or everything unbuffered. */
            size_t_ chunk = stream->unbuffered ? left : left - left % stream->size;
            if (!write_all(stream, bytes, chunk)) {
                stream->error = 1;
                break;
            }
            bytes += chunk;
            left -= chunk;
            continue;
        }
        size_t_ room = stream->size - stream->pending;
        size_t_ chunk = left < room ? left : room;
        memcpy(stream->buffer + stream->pending, bytes, chunk);
        stream->pending += chunk;
        bytes += chunk;
        left -= chunk;
        if (stream->pending == stream->size && !settle(stream)) break;
    }
    return (size_t_)((total - left) / size);
}

/* Reads up to count bytes from the file; the number read, 0 at the end. */
static DWORD read_some(Stream* stream, char* bytes, size_t_ count)
{
    DWORD got = 0;
    if (read_from_dos(stream->fd, bytes, count, &got)) {
        if (got == 0) stream->at_end = 1;
        file_at[stream->fd] += got;
        return got;
    }
    if (!ReadFile(handle_of(stream->fd), bytes, count, &got, NULL)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            stream->at_end = 1;
        } else {
            set_error_from_system();
            stream->error = 1;
        }
        return 0;
    }
    if (got == 0) stream->at_end = 1;
    file_at[stream->fd] += got;
    return got;
}

size_t_ CRT_EXPORT fread(void* data, size_t_ size, size_t_ count, Stream* stream)
{
    if (!is_open(stream) || data == NULL || size == 0 || count == 0) return 0;
    if (!stream->readable) {
        stream->error = 1;
        error_number = crt_ebadf;
        return 0;
    }
    if (stream->pending > 0 && !settle(stream)) return 0;
    ensure_buffer(stream);
    unsigned long long total = (unsigned long long)size * count;
    if (total > 0xFFFFFFFFU) total = 0xFFFFFFFFU / size * size;
    char* bytes = data;
    size_t_ left = (size_t_)total;
    while (left > 0) {
        size_t_ held = stream->filled - stream->taken;
        if (held > 0) {
            size_t_ chunk = left < held ? left : held;
            memcpy(bytes, stream->buffer + stream->taken, chunk);
            stream->taken += chunk;
            bytes += chunk;
            left -= chunk;
            continue;
        }
        stream->filled = stream->taken = 0;
        if (stream->unbuffered || left >= stream->size) {
            /* Large reads go straight into the caller's memory. */
            size_t_ want = stream->unbuffered ? left : left - left % stream->size;
            DWORD got = read_some(stream, bytes, want);
            if (got == 0) break;
            bytes += got;
            left -= got;
            continue;
        }
        DWORD got = read_some(stream, stream->buffer, stream->size);
        if (got == 0) break;
        stream->filled = got;
    }
    return (size_t_)((total - left) / size);
}

int CRT_EXPORT fseek(Stream* stream, long offset, int origin)
{
    if (!is_open(stream) || origin < seek_set || origin > seek_end) {
        error_number = crt_einval;
        return -1;
    }
    /* Settling puts the file where the caller stands (the buffered bytes
     * written, the unread ones given back), so a move from the current
     * place needs no correction. */
    if (!settle(stream)) return -1;
    stream->at_end = 0;
    DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LONG high = offset < 0 ? -1 : 0;
    DWORD low = SetFilePointer(handle_of(stream->fd), offset, &high, methods[origin]);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        set_error_from_system();
        return -1;
    }
    moved(stream->fd, low, high);
    return 0;
}

long CRT_EXPORT ftell(Stream* stream)
{
    if (!is_open(stream)) return -1;
    LONG high = 0;
    DWORD low = SetFilePointer(handle_of(stream->fd), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        set_error_from_system();
        return -1;
    }
    long long position = ((long long)high << 32 | low) - (long long)(stream->filled - stream->taken) +
                         (long long)stream->pending;
    /* Past 2 GiB the low 32 bits, taken as signed: a real msvcrt.dll gives
     * the same (3 GiB and a byte is -1,073,741,823). */
    return (long)(unsigned long)position;
}

int CRT_EXPORT _fileno(Stream* stream)
{
    return is_open(stream) ? stream->fd : -1;
}

/* The descriptor's position in 64 bits, where ftell has only a long. */
long long CRT_EXPORT _telli64(int fd)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        error_number = crt_ebadf;
        return -1;
    }
    LONG high = 0;
    DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        set_error_from_system();
        return -1;
    }
    return (long long)high << 32 | low;
}

int CRT_EXPORT fflush(Stream* stream)
{
    if (!is_open(stream)) return -1;
    return settle(stream) && !stream->error ? 0 : -1;
}

int CRT_EXPORT fclose(Stream* stream)
{
    if (!is_open(stream)) return -1;
    int result = settle(stream) && !stream->error ? 0 : -1;
    if (_close(stream->fd) != 0) result = -1;
    free(stream->buffer);
    stream->in_use = 0;
    return result;
}

void CRT_EXPORT exit(int status)
{
    /* Every stream still open is written out and closed; then the process ends. */
    for (int i = 0; i < FILE_SLOTS; ++i) {
        if (streams[i].in_use) fclose(&streams[i]);
    }
    ExitProcess((UINT)status);
}

/* ---- Reads of disk files under HX. ---- */

/* HX's ReadFile goes through the DPMI host's own buffer in 65,024-byte
 * pieces, which crosses a 64 KiB line of physical memory, so DOS splits each
 * read into three disk commands. Under HX the DLL reads a disk file opened
 * for reading with DOS itself, in 60 KiB pieces into a block of conventional
 * memory that crosses no such line, and copies them out in 4-byte moves.
 * Wherever anything is not as expected (no block, a handle that is not the
 * DOS handle, a DOS error) the read goes through ReadFile, which also gives
 * the error its Windows meaning. */

enum { dos_block_size = 60 * 1024, dos_block_paragraphs = dos_block_size / 16 };

/* The DPMI real-mode call structure (function 0300h). */
#pragma pack(push, 1)
typedef struct RealModeCall {
    DWORD edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    WORD flags, es, ds, fs, gs, ip, cs, sp, ss;  /* sp, ss 0: the host's stack */
} RealModeCall;
#pragma pack(pop)

/* Interrupt 21h in real mode with these registers (updated); 0 when the
 * host refused or DOS set the carry flag. */
static int dos_call(RealModeCall* call)
{
    unsigned int function = 0x0300, failed = 0;
    call->flags = 0;
    call->sp = call->ss = 0;
    __asm__ volatile("pushl %%es\n\t"
                     "pushl %%ds\n\t"
                     "popl %%es\n\t"
                     "int $0x31\n\t"
                     "popl %%es\n\t"
                     "sbbl %1, %1"
                     : "+a"(function), "=r"(failed)
                     : "b"(0x21), "c"(0), "D"(call)
                     : "cc", "memory");
    return !failed && (call->flags & 1) == 0;
}

/* DOS's position of handle after moving it by CX:DX from AL's origin, or -1. */
static long long dos_seek(unsigned int handle, unsigned int origin, DWORD offset)
{
    RealModeCall call;
    memset(&call, 0, sizeof call);
    call.eax = 0x4200 | origin;
    call.ebx = handle;
    call.ecx = offset >> 16;
    call.edx = offset & 0xFFFF;
    if (!dos_call(&call)) return -1;
    return (long long)(call.edx & 0xFFFF) << 16 | (call.eax & 0xFFFF);
}

/* Whether HX's position of handle and DOS's of candidate are one: moved
 * through SetFilePointer, DOS sees it; moved through DOS, SetFilePointer
 * reports it (so HX keeps no position of its own). */
static int positions_are_one(HANDLE handle, unsigned int candidate)
{
    return SetFilePointer(handle, 0x12345, NULL, FILE_BEGIN) == 0x12345 && dos_seek(candidate, 1, 0) == 0x12345 &&
           SetFilePointer(handle, 0, NULL, FILE_BEGIN) == 0 && dos_seek(candidate, 1, 0) == 0 &&
           dos_seek(candidate, 0, 0x2345) == 0x2345 && SetFilePointer(handle, 0, NULL, FILE_CURRENT) == 0x2345;
}

/* The DOS handle behind a disk file's handle (plus one) into *dos, or 0:
 * HX's handle of a file is taken for a DOS handle only when their positions
 * are one. 0 when the file cannot be put back at its start. */
static int dos_handle_behind(HANDLE handle, unsigned int* dos)
{
    *dos = 0;
    if (!on_hx || GetFileType(handle) != FILE_TYPE_DISK) return 1;
    unsigned int candidate = (unsigned int)(ULONG_PTR)handle;
    if (candidate < 5 || candidate > 0xFFFE) return 1;
    int one = positions_are_one(handle, candidate);
    if (SetFilePointer(handle, 0, NULL, FILE_BEGIN) != 0) return 0;
    if (one) *dos = candidate + 1;
    return 1;
}

static WORD block_segment, block_selector;
static int block_state;  /* 0 not yet asked for, 1 held, -1 refused */

static int dos_memory(unsigned int function, unsigned int* bx, unsigned int* dx, unsigned int* ax)
{
    unsigned int failed = 0;
    __asm__ volatile("int $0x31\n\tsbbl %0, %0"
                     : "=r"(failed), "+a"(function), "+b"(*bx), "+d"(*dx)
                     :
                     : "cc", "memory");
    *ax = function;
    return !failed;
}

/* DPMI 0100h: paragraphs of conventional memory; 0101h frees, 0102h resizes. */
static int allocate_block(unsigned int paragraphs, WORD* segment, WORD* selector)
{
    unsigned int bx = paragraphs, dx = 0, ax = 0;
    if (!dos_memory(0x0100, &bx, &dx, &ax)) return 0;
    *segment = (WORD)ax;
    *selector = (WORD)dx;
    return 1;
}

static void free_block(WORD selector)
{
    unsigned int bx = 0, dx = selector, ax = 0;
    dos_memory(0x0101, &bx, &dx, &ax);
}

static int resize_block(WORD selector, unsigned int paragraphs)
{
    unsigned int bx = paragraphs, dx = selector, ax = 0;
    return dos_memory(0x0102, &bx, &dx, &ax);
}

static int crosses_line(WORD segment)
{
    unsigned int start = (unsigned int)segment << 4;
    return (start >> 16) != ((start + dos_block_size - 1) >> 16);
}

/* The block, asked for once. One that crosses a line is cut short below the
 * line so that a second one can lie above it; the first is then given back.
 * Where that fails, the first is kept whole (it still reads). */
static int take_block(void)
{
    WORD segment = 0, selector = 0, second_segment = 0, second_selector = 0;
    if (!allocate_block(dos_block_paragraphs, &segment, &selector)) return 0;
    if (crosses_line(segment)) {
        unsigned int below_line = 0x1000 - (segment & 0x0FFF);
        if (resize_block(selector, below_line) &&
            allocate_block(dos_block_paragraphs, &second_segment, &second_selector)) {
            if (!crosses_line(second_segment)) {
                free_block(selector);
                segment = second_segment;
                selector = second_selector;
            } else {
                free_block(second_selector);
            }
        }
        if (selector != second_selector && !resize_block(selector, dos_block_paragraphs)) {
            free_block(selector);
            return 0;
        }
    }
    block_segment = segment;
    block_selector = selector;
    return 1;
}

/* count bytes from the start of the block to target, four at a time. */
static void copy_from_block(char* target, unsigned int count)
{
    unsigned int words = count / 4, rest = count % 4, source = 0;
    __asm__ volatile("pushl %%ds\n\t"
                     "movw %w3, %%ds\n\t"
                     "rep movsl\n\t"
                     "movl %4, %%ecx\n\t"
                     "rep movsb\n\t"
                     "popl %%ds"
                     : "+D"(target), "+S"(source), "+c"(words)
                     : "b"(block_selector), "d"(rest)
                     : "memory");
}

/* Reads up to count bytes of the file fd with DOS; 1 with *got set when the
 * DLL's own reads served the call, 0 when ReadFile must. A DOS error after
 * some pieces ends the call with what was read: the next call meets it
 * again and ReadFile reports it. */
static int read_from_dos(int fd, char* bytes, size_t_ count, DWORD* got)
{
    if (fd < 3 || fd >= FILE_SLOTS || dos_read_handles[fd] == 0) return 0;
    if (block_state == 0) block_state = take_block() ? 1 : -1;
    if (block_state < 0) return 0;
    DWORD done = 0;
    while (done < count) {
        size_t_ piece = count - done < dos_block_size ? count - done : dos_block_size;
        RealModeCall call;
        memset(&call, 0, sizeof call);
        call.eax = 0x3F00;
        call.ebx = dos_read_handles[fd] - 1;
        call.ecx = piece;
        call.ds = block_segment;
        if (!dos_call(&call) || (call.eax & 0xFFFF) > piece) break;
        size_t_ read = call.eax & 0xFFFF;
        copy_from_block(bytes + done, read);
        done += read;
        if (read < piece) {
            *got = done;
            return 1;  /* the end of the file */
        }
    }
    *got = done;
    return done > 0;
}

/* ---- Disk errors under HX. ---- */

/* A drive with no disk or a write-protected disk makes DOS call interrupt
 * 24h first. Under HX (HDPMI32 in raw mode or under HIMEMX) that call goes
 * to the DPMI host's protected-mode path, which ends in an exception in the
 * host and leaves DOS broken; SetErrorMode(SEM_FAILCRITICALERRORS) does not
 * change it (measured). So the DLL, at its start under HX, points the
 * real-mode vector 24h at a handler of its own in a paragraph of DOS memory
 * that answers Fail (AL 3): the call returns its error and the program
 * reports the file. The handler stays for the whole process: a close that
 * writes DOS's buffers out can still meet the error. When the process ends,
 * DOS gives back the vector saved in its PSP and frees the paragraph.
 * Elsewhere (Windows, Wine) nothing is done: HX's kernel32, which DOS
 * programs see as KERNEL32.DLL, is known by an export of its own. */
static void hold_critical_errors(void)
{
    if (!on_hx) return;
    /* The vector is written into the table at linear 0 itself (DPMI 0002h: a
     * selector for segment 0): the host's own function for it, 0201h, leaves
     * the table pointing at the host's path. */
    unsigned int table = 0x0002, failed = 0;
    __asm__ volatile("int $0x31\n\tsbbl %1, %1" : "+a"(table), "=r"(failed) : "b"(0) : "cc", "memory");
    if (failed) return;
    WORD segment = 0, selector = 0;
    if (!allocate_block(1, &segment, &selector)) return;  /* one paragraph for the handler */
    unsigned int vector = (unsigned int)segment << 16;  /* segment:0 */
    __asm__ volatile("pushl %%es\n\t"
                     "movw %w0, %%es\n\t"
                     "movb $0xB0, %%es:0\n\t"  /* mov al, 3 */
                     "movb $0x03, %%es:1\n\t"
                     "movb $0xCF, %%es:2\n\t"  /* iret */
                     "movw %w1, %%es\n\t"
                     "movl %2, %%es:0x24*4\n\t"
                     "popl %%es"
                     :
                     : "r"(selector), "r"(table), "r"(vector)
                     : "memory");
}

BOOL WINAPI msvcrt_entry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        on_hx = kernel != NULL && GetProcAddress(kernel, "HXDispatch") != NULL;
        hold_critical_errors();
    }
    return TRUE;
}

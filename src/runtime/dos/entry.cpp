// The entry point that our loader (src/loader/dos) jumps to. On entry DS, ES
// and SS select the program's memory block, ESP is at its top, above .bss,
// with the stack of the loader's settings below it, and FS selects the
// loader's DOS memory with the information block at offset 0.
#include "runtime/dos/loader_info_fields.h"

// The block's numbers as text for the assembler.
#define ENTRY_TEXT(number) ENTRY_DIGITS(number)
#define ENTRY_DIGITS(number) #number

// At most the bytes of the block that this program knows are copied.
// The entry is the first byte of .text (image.ld puts its section first),
// where the loader wants it: an entry anywhere else is a damaged file.
asm(R"(
    .section .text$0,"x"
    .globl start
start:
    cld
    movl $_runtime_bss_begin, %edi
    movl $_runtime_bss_end, %ecx
    subl %edi, %ecx
    shrl $2, %ecx
    xorl %eax, %eax
    rep stosl
    movl %fs:)" ENTRY_TEXT(LOADER_INFO_SIZE_AT) R"(, %ecx
    cmpl $)" ENTRY_TEXT(LOADER_INFO_BYTES) R"(, %ecx
    jbe 1f
    movl $)" ENTRY_TEXT(LOADER_INFO_BYTES) R"(, %ecx
1:  xorl %esi, %esi
    movl $_runtime_loader_info, %edi
    rep movsb %fs:(%esi), %es:(%edi)
    andl $-16, %esp
    call _runtime_start
2:  jmp 2b
)");

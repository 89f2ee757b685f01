// The entry point that the loader jumps to, and the switch to the program's
// stack. On entry DS and ES select the program's memory, FS the loader's DOS
// memory with the information block at offset 0, and SS:ESP a small stack
// inside the transfer buffer, which the program must leave before using it.
asm(R"(
    .text
    .globl start
start:
    cld
    movl $_runtime_bss_begin, %edi
    movl $_runtime_bss_end, %ecx
    subl %edi, %ecx
    shrl $2, %ecx
    xorl %eax, %eax
    rep stosl
    movl %fs:16, %ecx
    cmpl $0x54, %ecx
    jbe 1f
    movl $0x54, %ecx
1:  xorl %esi, %esi
    movl $_runtime_loader_info, %edi
    rep movsb %fs:(%esi), %es:(%edi)
    movw %ds, %ax
    movw %ax, %ss
    movl $_runtime_boot_stack + 16384, %esp
    call _runtime_start
2:  jmp 2b

    .globl _runtime_run_on_stack
_runtime_run_on_stack:
    movl 8(%esp), %eax
    movl 4(%esp), %esp
    call *%eax
3:  jmp 3b

    .lcomm _runtime_boot_stack, 16384
)");

# The real-mode part of windigest.exe: the DOS header and the 16-bit program that
# DOS runs when no Win32 extender takes the image. It says so and ends with code 1.
# Assembled to a flat block; put_dos_stub.py writes it over the linker's stub and
# fills in the offset of the PE header (left 0 here, at 0x3C).
        .code16
        .text
        .set    header_paragraphs, 4            # this 64-byte header
        .set    stack_bytes, 256

dos_header:
        .ascii  "MZ"
        .word   image_end - dos_header          # bytes in the last (only) 512-byte page
        .word   1                               # pages in the DOS image
        .word   0                               # relocations
        .word   header_paragraphs
        .word   stack_bytes / 16                # paragraphs needed beyond the program: the stack
        .word   0xFFFF                          # paragraphs wanted at most
        .word   0                               # SS, relative to the program
        .word   (image_end - program + stack_bytes) & 0xFFFE  # SP, past the program
        .word   0                               # checksum, unused
        .word   0                               # IP
        .word   0                               # CS, relative to the program
        .word   0x40                            # relocation table offset: marks a newer format
        .word   0                               # overlay number
        .fill   0x3C - (. - dos_header), 1, 0
        .long   0                               # offset of the PE header, set after linking

        .if     . - dos_header - header_paragraphs * 16
        .error  "the DOS header must be exactly header_paragraphs long"
        .endif

# DOS enters with CS at the program and DS at the program segment prefix.
program:
        push    %cs
        pop     %ds
        movw    $(message - program), %dx
        movw    $(message_end - message), %cx
        movw    $1, %bx                         # standard output, so it can be redirected
        movb    $0x40, %ah                      # write to a handle
        int     $0x21
        movw    $0x4C01, %ax                    # end with return code 1
        int     $0x21

message:
        .ascii  "Need HX-DOS Extender to run !\r\n"
message_end:
image_end:

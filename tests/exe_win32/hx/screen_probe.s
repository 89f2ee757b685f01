# A real-mode .COM for the screen checks of windigest.exe under HX, apart
# from the program and its extender:
#   PROBE P row         fills the 80x25 text screen with "." in yellow on
#                       blue and puts the cursor at the row's left edge
#   PROBE D name        writes to the file name: the BIOS cursor column and
#                       row, the columns, the last row's number, the video
#                       mode (one byte each), then the 4,000 bytes of text
#                       memory at B800:0000
# Assembled to a flat block that DOS loads at offset 0x100.
        .code16
        .text
        .set    origin, 0x100

start:
        cld
        movw    $0x81, %si              # the command tail
        call    skip_blanks
        lodsb
        cmpb    $'P', %al
        je      paint
        cmpb    $'D', %al
        je      dump
fail:
        movw    $0x4C02, %ax
        int     $0x21

skip_blanks:
        cmpb    $' ', (%si)
        jne     1f
        incw    %si
        jmp     skip_blanks
1:      ret

paint:
        call    skip_blanks
        xorw    %bx, %bx                # the row, in decimal
2:      movb    (%si), %al
        subb    $'0', %al
        cmpb    $9, %al
        ja      3f
        imulw   $10, %bx, %bx
        xorb    %ah, %ah
        addw    %ax, %bx
        incw    %si
        jmp     2b
3:      movw    $0xB800, %ax
        movw    %ax, %es
        xorw    %di, %di
        movw    $0x1E2E, %ax            # "." on blue, yellow
        movw    $80 * 25, %cx
        rep     stosw
        movb    $0x02, %ah              # set the cursor: page 0, row DH, column DL
        movb    %bl, %dh
        xorb    %dl, %dl
        xorb    %bh, %bh
        int     $0x10
        movw    $0x4C00, %ax
        int     $0x21

dump:
        call    skip_blanks
        movw    %si, %dx                # the name runs to the tail's CR
4:      cmpb    $0x0D, (%si)
        je      5f
        cmpb    $' ', (%si)
        je      5f
        incw    %si
        jmp     4b
5:      movb    $0, (%si)
        movb    $0x3C, %ah              # create the file
        xorw    %cx, %cx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        pushw   %ds
        movw    $0x40, %ax              # the BIOS data area
        movw    %ax, %ds
        movb    0x50, %al               # page 0 cursor: column, then row
        movb    0x51, %ah
        movb    0x4A, %cl               # columns
        movb    0x84, %ch               # rows less one
        movb    0x49, %dl               # video mode
        popw    %ds
        movw    $(fields - start + origin), %di
        movw    %ax, (%di)
        movw    %cx, 2(%di)
        movb    %dl, 4(%di)
        movw    %di, %dx
        movw    $5, %cx
        movb    $0x40, %ah
        int     $0x21
        jc      fail
        pushw   %ds
        movw    $0xB800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        popw    %ds
        jc      fail
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21

fields:
        .fill   5, 1, 0

; READ60.COM: reads a file to its end with DOS function 3Fh in pieces of
; 60 KiB into a buffer that crosses no 64 KiB line of memory, and does
; nothing else: the floor that bench/dos-reads holds the programs' reads to.
;   READ60 FILE      errorlevel 0 when it read to the end, 1 otherwise
        cpu     386
        org     100h
PIECE   equ     61440

        mov     bx, 1000h               ; our own block down to 64 KiB
        mov     ah, 4Ah                 ; (ES is the PSP at the start)
        int     21h
        jc      fail
        mov     bx, 2000h               ; 128 KiB: a piece fits on one side of a line
        mov     ah, 48h
        int     21h
        jc      fail
        mov     cx, ax                  ; the segment of the piece's last paragraph
        add     cx, PIECE / 16 - 1
        and     cx, 0F000h
        mov     dx, ax
        and     dx, 0F000h
        cmp     cx, dx
        je      .placed
        mov     ax, cx                  ; across a line: from the line itself
.placed:
        mov     [buffer], ax

        mov     si, 81h                 ; the name: the first word of the tail
.blank: lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, 9
        je      .blank
        lea     dx, [si - 1]
.name:  cmp     al, ' '
        jbe     .named
        lodsb
        jmp     .name
.named: mov     byte [si - 1], 0
        mov     ax, 3D00h
        int     21h
        jc      fail
        mov     bx, ax

        mov     ds, [buffer]
.read:  mov     ah, 3Fh
        mov     cx, PIECE
        xor     dx, dx
        int     21h
        jc      fail
        cmp     ax, cx
        je      .read
        push    cs
        pop     ds
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

fail:   mov     ax, 4C01h
        int     21h

buffer  dw      0

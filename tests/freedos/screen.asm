; SCREEN.COM: prepares and reads back the text screen for the screen check.
;   SCREEN PAINT r   fills all 80x25 cells with '.' yellow on blue (1Eh) and
;                    puts the cursor at column 0 of row r (0..24)
;   SCREEN DUMP f    writes to file f: the video mode, the columns, the last
;                    row and the cursor's column and row from the BIOS data
;                    area, then the 4000 bytes of text memory at B800:0000
; Return code 0, or 1 when the file cannot be written, 2 for a wrong verb.
        org     100h
        mov     si, 81h
        call    blanks
        lodsb
        and     al, 0DFh
        mov     bl, al
        call    word_end
        call    blanks
        cmp     bl, 'P'
        je      paint
        cmp     bl, 'D'
        je      dump
        mov     ax, 4C02h
        int     21h

paint:  xor     dx, dx
.digit: lodsb
        sub     al, '0'
        jb      .fill
        cmp     al, 9
        ja      .fill
        mov     ah, dl
        shl     dl, 2
        add     dl, ah
        shl     dl, 1
        add     dl, al
        jmp     .digit
.fill:  push    dx
        mov     ax, 0B800h
        mov     es, ax
        xor     di, di
        mov     cx, 80 * 25
        mov     ax, 1E2Eh
        cld
        rep     stosw
        pop     dx
        mov     dh, dl
        xor     dl, dl
        xor     bh, bh
        mov     ah, 2
        int     10h
        mov     ax, 4C00h
        int     21h

dump:   mov     dx, si
        call    word_end
        mov     byte [si], 0
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     al, [449h]
        mov     ah, [44Ah]
        mov     cl, [484h]
        mov     bx, [450h]
        pop     ds
        mov     [header], ax
        mov     [header + 2], cl
        mov     [header + 3], bx
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     bx, ax
        mov     ah, 40h
        mov     dx, header
        mov     cx, 5
        int     21h
        jc      fail
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     dx, dx
        mov     cx, 80 * 25 * 2
        mov     ah, 40h
        int     21h
        pop     ds
        jc      fail
        mov     ah, 3Eh
        int     21h
        jc      fail
        mov     ax, 4C00h
        int     21h
fail:   mov     ax, 4C01h
        int     21h

; si past blanks and tabs
blanks: lodsb
        cmp     al, ' '
        je      blanks
        cmp     al, 9
        je      blanks
        dec     si
        ret

; si onto the first blank, tab or carriage return
word_end:
        lodsb
        cmp     al, ' '
        je      .end
        cmp     al, 9
        je      .end
        cmp     al, 13
        jne     word_end
.end:   dec     si
        ret

header: times 5 db 0

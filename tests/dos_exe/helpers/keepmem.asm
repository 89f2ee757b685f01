; Runs a program with only a little conventional memory left free:
;   KEEPMEM KIB PROGRAM [ARGUMENTS]
; takes all of the largest free block but KIB KiB, runs PROGRAM (a full
; path with its extension) with the arguments, and ends with its return code.
        cpu     8086
        bits    16
        org     100h
KEEP    equ     200h                    ; its own paragraphs (8 KiB)
start:
        mov     sp, KEEP * 16 - 2
        mov     bx, KEEP
        mov     ah, 4Ah
        int     21h
        mov     si, 81h                 ; the command tail: KIB first
        call    blanks
        xor     bx, bx
.digit:
        lodsb
        cmp     al, '0'
        jb      .number_end
        cmp     al, '9'
        ja      .number_end
        sub     al, '0'
        cbw
        xchg    ax, bx
        mov     cx, 10
        mul     cx
        add     bx, ax
        jmp     .digit
.number_end:
        dec     si
        mov     [kib], bx
        call    blanks
        mov     di, program             ; PROGRAM, then the rest as its tail
.name:
        lodsb
        cmp     al, ' '
        je      .name_end
        cmp     al, 13
        je      .name_end
        stosb
        jmp     .name
.name_end:
        mov     byte [di], 0
        dec     si
        mov     di, tail + 1
        xor     cx, cx
.tail:
        lodsb
        stosb
        cmp     al, 13
        je      .tail_end
        inc     cx
        jmp     .tail
.tail_end:
        mov     [tail], cl
        mov     bx, 0FFFFh              ; the largest block, less KIB
        mov     ah, 48h
        int     21h
        mov     ax, [kib]
        mov     cl, 6
        shl     ax, cl
        sub     bx, ax
        jbe     .run
        mov     ah, 48h
        int     21h
.run:
        mov     [block + 4], cs
        mov     [block + 8], cs
        mov     [block + 12], cs
        mov     [saved_sp], sp
        mov     bx, block
        mov     dx, program
        mov     ax, 4B00h
        int     21h
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        mov     al, 255                 ; the program could not be run
        jc      .end
        mov     ah, 4Dh
        int     21h
.end:
        mov     ah, 4Ch
        int     21h
blanks:
        lodsb
        cmp     al, ' '
        je      blanks
        dec     si
        ret
block   dw      0, tail, 0, 5Ch, 0, 6Ch, 0
kib     dw      0
saved_sp dw     0
tail    times 128 db 0
program times 128 db 0

; Prints the state of conventional memory on standard output, one line:
;   "largest LLLLL free FFFFF blocks NNNNN dpmi D" (paragraphs, paragraphs,
; count, 0 or 1) the largest free block, the sum of all free blocks in the
; memory control block chain, the number of blocks in it, and whether a DPMI
; host is active (interrupt 2Fh, AX=1687h). It first shrinks itself to a
; fixed size, so that every run sees memory the same way.
        cpu     8086
        bits    16
        org     100h
KEEP    equ     100h                    ; paragraphs kept (4 KiB)
start:
        mov     sp, KEEP * 16 - 2
        mov     bx, KEEP
        mov     ah, 4Ah
        int     21h
        mov     bx, 0FFFFh
        mov     ah, 48h
        int     21h                     ; fails; BX = the largest block
        mov     [largest], bx
        mov     ah, 52h
        int     21h
        mov     ax, [es:bx - 2]         ; the first memory control block
.block:
        mov     es, ax
        inc     word [blocks]
        mov     cx, [es:3]
        cmp     word [es:1], 0
        jne     .owned
        add     [free], cx
.owned:
        cmp     byte [es:0], 'Z'
        je      .done
        cmp     byte [es:0], 'M'
        jne     .done                   ; a broken chain: stop
        add     ax, cx
        inc     ax
        jmp     .block
.done:
        push    cs
        pop     es
        mov     di, text
        mov     si, t_largest
        call    put
        mov     ax, [largest]
        call    number
        mov     si, t_free
        call    put
        mov     ax, [free]
        call    number
        mov     si, t_blocks
        call    put
        mov     ax, [blocks]
        call    number
        mov     si, t_dpmi
        call    put
        push    di                      ; the host's answer sets ES:DI and SI
        mov     ax, 1687h
        int     2Fh
        pop     di
        push    cs
        pop     es
        cmp     ax, 1
        mov     al, '0'
        adc     al, 0                   ; AX 0 (a host): carry, '1'
        stosb
        mov     si, t_crlf
        call    put
        mov     cx, di
        sub     cx, text
        mov     dx, text
        mov     bx, 1
        mov     ah, 40h
        int     21h
        mov     ax, 4C00h
        int     21h
put:
        lodsb
        or      al, al
        jz      .end
        stosb
        jmp     put
.end:
        ret
number:                                 ; AX in five decimal digits
        mov     bx, 10
        mov     cx, 5
        add     di, 5
        push    di
.digit:
        xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        loop    .digit
        pop     di
        ret
t_largest       db      'largest ', 0
t_free          db      ' free ', 0
t_blocks        db      ' blocks ', 0
t_dpmi          db      ' dpmi ', 0
t_crlf          db      13, 10, 0
largest         dw      0
free            dw      0
blocks          dw      0
text:

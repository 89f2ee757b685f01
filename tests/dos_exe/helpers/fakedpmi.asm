; A stand-in for an active DPMI host, for the loader's failures that a real
; host does not show: stays resident and answers interrupt 2Fh, AX=1687h, as
; a host would, with a mode switch that always fails (carry set).
;   FAKEDPMI        a host that says it runs 32-bit programs
;   FAKEDPMI 16     a host that runs 16-bit programs only
;   FAKEDPMI P      a host whose private data (1 MiB less 16 bytes) never fits
        cpu     8086
        bits    16
        org     100h
start:
        jmp     install
old_2f          dd      0
mode_bits       db      1               ; BX bit 0: 32-bit programs
private_data    dw      0               ; paragraphs
handler:
        cmp     ax, 1687h
        jne     .chain
        xor     ax, ax
        mov     bl, [cs:mode_bits]
        xor     bh, bh
        mov     cl, 3                   ; a 386
        mov     dx, 005Ah               ; DPMI 0.90
        mov     si, [cs:private_data]
        push    cs
        pop     es
        mov     di, switch
        iret
.chain:
        jmp     far [cs:old_2f]
switch:
        stc
        retf
install:
        mov     si, 81h
.tail:
        lodsb
        cmp     al, 13
        je      .hook
        cmp     al, 'P'
        je      .private
        cmp     al, '6'
        jne     .tail
        mov     byte [mode_bits], 0
        jmp     .hook
.private:
        mov     word [private_data], 0FFFFh
.hook:
        mov     ax, 352Fh
        int     21h
        mov     [old_2f], bx
        mov     [old_2f + 2], es
        mov     dx, handler
        mov     ax, 252Fh
        int     21h
        mov     dx, (install - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

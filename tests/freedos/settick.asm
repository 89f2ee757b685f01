; SETTICK.COM: the BIOS's timer tick count, for runs across midnight.
;   SETTICK N   sets the count to N (decimal) through interrupt 1Ah, AH=01h
;   SETTICK     prints the count (interrupt 1Ah, AH=00h) in decimal, CR LF
; The count restarts at 0 after 1,573,040 ticks, at midnight.
        cpu     386
        org     100h
        mov     si, 81h
.blank: lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, 9
        je      .blank
        cmp     al, 13
        je      show
        xor     ebx, ebx                ; N, read digit by digit
.digit: sub     al, '0'
        cmp     al, 9
        ja      .set
        movzx   eax, al
        imul    ebx, ebx, 10
        add     ebx, eax
        lodsb
        jmp     .digit
.set:   mov     dx, bx
        shr     ebx, 16
        mov     cx, bx
        mov     ah, 01h
        int     1Ah
        mov     ax, 4C00h
        int     21h
show:   xor     ah, ah
        int     1Ah
        shl     ecx, 16
        mov     cx, dx
        mov     eax, ecx
        mov     di, digits_end
        mov     ebx, 10
.next:  xor     edx, edx
        div     ebx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    eax, eax
        jnz     .next
        mov     dx, di
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h
digits  times 10 db 0
digits_end db 13, 10, '$'

; TAIL.COM: the runner's own probe. Prints its command tail between brackets
; and ends with the tail's last byte as return code (0 for an empty tail), so
; that a test sees exactly what the batch handed to a program and what
; %ERRORLEVEL% then says. "TAIL HANG" never ends, for the runner's timeout.
        org     100h
        mov     cl, [80h]
        xor     ch, ch
        cmp     cx, 5
        jne     .print
        cmp     word [81h], ' H'
        jne     .print
        cmp     word [83h], 'AN'
        jne     .print
        cmp     byte [85h], 'G'
        jne     .print
.hang:  jmp     .hang
.print: mov     si, cx
        mov     byte [81h + si], ']'
        mov     word [82h + si], 0A0Dh
        mov     byte [80h], '['
        mov     dx, 80h
        add     cx, 4
        mov     bx, 1
        mov     ah, 40h
        int     21h
        xor     al, al
        test    si, si
        jz      .end
        mov     al, [80h + si]
.end:   mov     ah, 4Ch
        int     21h

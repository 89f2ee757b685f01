; BUSY.COM: a plain real-mode DOS program that is stopped by the break key as
; DOS stops any program, for the break-key check (break_freedos.py) to set
; beside dosdigest. Prints "BUSY", then asks DOS for the input status
; (21h/0Bh, where DOS checks for ^C) until about 30 s have passed, prints
; "DONE" and ends with return code 7: a run that nothing stopped.
        org     100h
        mov     dx, busy
        mov     ah, 09h
        int     21h
        xor     ax, ax
        mov     es, ax
        mov     bx, [es:46Ch]            ; the BIOS tick count's low word
.wait:  mov     ah, 0Bh
        int     21h
        mov     ax, [es:46Ch]
        sub     ax, bx
        cmp     ax, 546                  ; 30 s of 18.2 ticks
        jb      .wait
        mov     dx, done
        mov     ah, 09h
        int     21h
        mov     ax, 4C07h
        int     21h
busy:   db      "BUSY", 13, 10, "$"
done:   db      "DONE", 13, 10, "$"

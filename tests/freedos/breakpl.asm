; BREAKPL.COM: does DOS act on the break key? A real-mode probe that presses
; the key itself, so that a platform without a way to press keys (DOSBox run
; headless) can be asked too:
;   BREAKPL C   puts Ctrl+C (scan code 2Eh, character 03h) into the BIOS's
;               keyboard buffer, as the keyboard's handler does;
;   BREAKPL B   calls interrupt 1Bh, as the BIOS does on Ctrl+Break;
; then asks DOS 2000 times whether a key waits (21h/0Bh, which looks for the
; break whatever BREAK says). Its own interrupt 23h prints "BREAK SEEN" and
; ends with 5; when DOS never calls it, "STILL RUNNING" and 7.
        org     100h
        mov     ax, 2523h
        mov     dx, seen
        int     21h
        cmp     byte [82h], 'B'
        je      .break
        mov     ah, 05h
        mov     cx, 2E03h
        int     16h
        jmp     .poll
.break: int     1Bh
.poll:  mov     cx, 2000
.again: push    cx
        mov     ah, 0Bh
        int     21h
        pop     cx
        loop    .again
        mov     dx, t_running
        mov     ah, 09h
        int     21h
        mov     ax, 4C07h
        int     21h
seen:   push    cs
        pop     ds
        mov     dx, t_seen
        mov     ah, 09h
        int     21h
        mov     ax, 4C05h
        int     21h
t_seen          db      'BREAK SEEN', 13, 10, '$'
t_running       db      'STILL RUNNING', 13, 10, '$'

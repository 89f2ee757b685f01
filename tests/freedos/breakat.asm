; BREAKAT.COM: the break key pressed at one exact DOS call of a start, for
; the sweep over every call (break_calls_freedos.py). A resident part sits in
; front of interrupt 21h; once armed it waits for the next EXEC (4B00h), counts
; that call as call 0 and every int 21h call after it, from the shell's EXEC
; through the program's loader, the DPMI host's start and the switch, to the
; program's reads, whoever makes them (real mode, or reflected from protected
; mode).
;   BREAKAT I     makes the part resident (once per boot)
;   BREAKAT C n   arms it: just before call n, Ctrl+C goes into the BIOS's
;                 keyboard buffer (scan code 2Eh, character 03h), as the
;                 keyboard's handler puts it
;   BREAKAT B n   the same with Ctrl+Break: interrupt 1Bh, as the BIOS calls it
;   BREAKAT W     arms it to watch for a Ctrl+C typed on the keyboard: the
;                 first call at whose start one waits in the BIOS's buffer is
;                 where the key went; and the first call at whose start the
;                 buffer shows that one came in since the arming (0: before
;                 the EXEC), taken or not, tells when it came
;   BREAKAT L     arms it to log calls instead: AX, BX, CX and the caller's
;                 IP and CS of each, 10 bytes, up to LOG_MAX calls
;   BREAKAT CN n, BREAKAT BN n, BREAKAT LN: the same, counted from the
;                 arming on (call 0 is the first call after it), to reach the
;                 shell's own calls between a command's Enter and its EXEC
;   BREAKAT S     prints where the key went - "KEY AT n AX=hhhh CS=hhhh
;                 IP=hhhh" or "NO KEY, n CALLS", after W with "ARRIVED
;                 BEFORE CALL n; " in front once one came in - and disarms
;   BREAKAT D     writes the log to standard output, its count word first, and
;                 disarms
; Return code 0; 1 for a command it does not know or a part not resident.
        cpu     386
        org     100h
LOG_MAX         equ     2000
MULTIPLEX       equ     0D7h            ; interrupt 2Fh, AH: one of the user range

        jmp     start

old_21          dd      0
old_2f          dd      0
mode            db      0               ; 0 idle; 'C', 'B', 'W' or 'L'
counting        db      0               ; 1 from the EXEC on
target          dw      0
calls           dw      0
hit             db      0
arrived         dw      0FFFFh          ; W: the call before which a Ctrl+C came in
last_tail       dw      0               ; W: the buffer's tail as last seen
hit_ax          dw      0
hit_cs          dw      0
hit_ip          dw      0
log_count       dw      0

hook_21:
        cmp     byte [cs:mode], 0
        je      .chain
        cmp     byte [cs:counting], 0
        jne     .count
        cmp     ax, 4B00h
        je      .exec
        cmp     byte [cs:mode], 'W'
        jne     .chain
        call    watch_arrival
        jmp     .chain
.exec:
        mov     byte [cs:counting], 1
        mov     word [cs:calls], 0
.count:
        push    bp
        mov     bp, sp
        cmp     byte [cs:mode], 'L'
        je      .log
        cmp     byte [cs:mode], 'W'
        je      .watch
        mov     bp, [cs:calls]
        cmp     bp, [cs:target]
        jne     .next
.hit:
        mov     bp, sp
        mov     byte [cs:hit], 1
        mov     [cs:hit_ax], ax
        push    word [bp + 2]
        pop     word [cs:hit_ip]
        push    word [bp + 4]
        pop     word [cs:hit_cs]
        mov     byte [cs:mode], 0       ; one key per arming
        cmp     byte [cs:target_key], 'B'
        je      .break
        cmp     byte [cs:target_key], 'W'
        je      .next                   ; watched, not pressed
        push    ax
        push    cx
        mov     ah, 05h
        mov     cx, 2E03h
        int     16h
        pop     cx
        pop     ax
        jmp     .next
.break: int     1Bh
        jmp     .next
.watch:
        call    watch_arrival
        call    ctrl_c_waiting
        jnc     .next
        mov     bp, [cs:calls]
        mov     [cs:target], bp
        jmp     .hit
.log:
        push    di
        push    es
        mov     di, [cs:log_count]
        cmp     di, LOG_MAX
        jae     .logged
        inc     word [cs:log_count]
        imul    di, di, 10
        add     di, log
        push    cs
        pop     es
        mov     [es:di], ax
        mov     [es:di + 2], bx
        mov     [es:di + 4], cx
        push    word [bp + 2]
        pop     word [es:di + 6]
        push    word [bp + 4]
        pop     word [es:di + 8]
.logged:
        pop     es
        pop     di
.next:
        inc     word [cs:calls]
        pop     bp
.chain:
        jmp     far [cs:old_21]

target_key      db      0

; Notes in arrived the call about to be made (0 before the EXEC) once the
; BIOS's buffer holds a Ctrl+C written since last_tail, taken since or not:
; the keyboard's handler leaves an entry in place when it is read.
watch_arrival:
        cmp     word [cs:arrived], 0FFFFh
        jne     .done
        push    ds
        push    si
        push    word 40h
        pop     ds
        mov     si, [cs:last_tail]
.entry: cmp     si, [1Ch]
        je      .seen
        cmp     byte [si], 03h
        jne     .on
        push    word [cs:calls]         ; 0 until the EXEC
        pop     word [cs:arrived]
.on:    add     si, 2
        cmp     si, [82h]               ; the buffer's end, then its start
        jb      .entry
        mov     si, [80h]
        jmp     .entry
.seen:  mov     [cs:last_tail], si
        pop     si
        pop     ds
.done:  ret

; CF set when the first key waiting in the BIOS's buffer is Ctrl+C (03h).
ctrl_c_waiting:
        push    ds
        push    bx
        push    word 40h
        pop     ds
        mov     bx, [1Ah]               ; the buffer's head and tail, from 40h:0
        cmp     bx, [1Ch]
        je      .no
        cmp     byte [bx], 03h
        jne     .no
        pop     bx
        pop     ds
        stc
        ret
.no:    pop     bx
        pop     ds
        clc
        ret

hook_2f:
        cmp     ax, MULTIPLEX << 8
        jne     .chain
        mov     al, 0FFh
        push    cs
        pop     es
        iret
.chain:
        jmp     far [cs:old_2f]

log:                                    ; LOG_MAX entries, kept resident
LOG_OFFSET      equ     log - $$ + 100h
RESIDENT_PARAGRAPHS equ (LOG_OFFSET + LOG_MAX * 10 + 15) >> 4

; ---- The transient part.
start:
        mov     si, 81h
        call    word_start
        mov     bl, al
        inc     si
        mov     bh, 0                   ; 1: count from the arming on
        mov     al, [si]
        and     al, 0DFh
        cmp     al, 'N'
        jne     .counted
        inc     si
        inc     bh
.counted:
        call    word_start
        call    number                  ; n, for C and B
        mov     dx, ax
        cmp     bl, 'I'
        je      install
        call    resident                ; ES: the resident part
        jc      failed
        cmp     bl, 'C'
        je      arm_key
        cmp     bl, 'B'
        je      arm_key
        cmp     bl, 'W'
        je      arm_key
        cmp     bl, 'L'
        je      arm_log
        cmp     bl, 'S'
        je      status
        cmp     bl, 'D'
        je      dump
failed:
        mov     ax, 4C01h
        int     21h

; AL: the byte at SI after blanks, upper case; SI at it.
word_start:
.blank: lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, 9
        je      .blank
        dec     si
        and     al, 0DFh
        ret

; AX: the decimal number at SI (0 where none).
number:
        xor     ax, ax
.digit: mov     cl, [si]
        sub     cl, '0'
        cmp     cl, 9
        ja      .done
        imul    ax, ax, 10
        movzx   cx, cl
        add     ax, cx
        inc     si
        jmp     .digit
.done:  ret

resident:
        mov     ax, MULTIPLEX << 8
        int     2Fh
        cmp     al, 0FFh
        je      .found
        stc
        ret
.found: clc
        ret

install:
        call    resident
        jnc     done                    ; already there
        mov     ax, 3521h
        int     21h
        mov     [old_21], bx
        mov     [old_21 + 2], es
        mov     ax, 352Fh
        int     21h
        mov     [old_2f], bx
        mov     [old_2f + 2], es
        mov     ax, 2521h
        mov     dx, hook_21
        int     21h
        mov     ax, 252Fh
        mov     dx, hook_2f
        int     21h
        mov     es, [2Ch]               ; the environment is not needed
        mov     ah, 49h
        int     21h
        mov     dx, RESIDENT_PARAGRAPHS
        mov     ax, 3100h
        int     21h

arm_key:
        cli
        mov     [es:target], dx
        mov     [es:target_key], bl
        mov     byte [es:hit], 0
        mov     word [es:arrived], 0FFFFh
        push    ds
        push    word 40h
        pop     ds
        mov     ax, [1Ch]
        pop     ds
        mov     [es:last_tail], ax
        mov     [es:counting], bh
        mov     word [es:calls], 0
        mov     [es:mode], bl
        sti
        jmp     done

arm_log:
        cli
        mov     word [es:log_count], 0
        mov     [es:counting], bh
        mov     word [es:calls], 0
        mov     byte [es:mode], 'L'
        sti
        jmp     done

status:
        mov     byte [es:mode], 0
        mov     ax, [es:arrived]
        cmp     ax, 0FFFFh
        je      .where
        mov     di, t_arrived_n
        call    decimal
        mov     dx, t_arrived
        mov     ah, 09h
        int     21h
.where:
        cmp     byte [es:hit], 0
        je      .none
        mov     ax, [es:target]
        mov     di, t_at_n
        call    decimal
        mov     ax, [es:hit_ax]
        mov     di, t_at_ax
        call    hex
        mov     ax, [es:hit_cs]
        mov     di, t_at_cs
        call    hex
        mov     ax, [es:hit_ip]
        mov     di, t_at_ip
        call    hex
        mov     dx, t_at
        jmp     .print
.none:  mov     ax, [es:calls]
        mov     di, t_none_n
        call    decimal
        mov     dx, t_none
.print: mov     ah, 09h
        int     21h
        jmp     done

dump:
        mov     byte [es:mode], 0
        push    ds
        push    es
        pop     ds
        mov     ah, 40h
        mov     bx, 1
        mov     cx, 2
        mov     dx, log_count
        int     21h
        mov     cx, [log_count]
        imul    cx, cx, 10
        mov     dx, log
        mov     ah, 40h
        int     21h
        pop     ds
done:
        mov     ax, 4C00h
        int     21h

; AX in five decimal digits, leading zeros, at DI.
decimal:
        mov     cx, 5
        add     di, 4
        mov     bx, 10
.next:  xor     dx, dx
        div     bx
        add     dl, '0'
        mov     [di], dl
        dec     di
        loop    .next
        ret

; AX in four hex digits at DI.
hex:
        mov     cx, 4
.next:  rol     ax, 4
        mov     bx, ax
        and     bx, 0Fh
        mov     bl, [hex_digits + bx]
        mov     [di], bl
        inc     di
        loop    .next
        ret

hex_digits      db      '0123456789ABCDEF'
t_at            db      'KEY AT '
t_at_n          db      '00000 AX='
t_at_ax         db      '0000 CS='
t_at_cs         db      '0000 IP='
t_at_ip         db      '0000', 13, 10, '$'
t_arrived       db      'ARRIVED BEFORE CALL '
t_arrived_n     db      '00000; $'
t_none          db      'NO KEY, '
t_none_n        db      '00000 CALLS', 13, 10, '$'

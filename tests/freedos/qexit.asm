; QEXIT.COM: ends QEMU with a status. Writes the first non-blank byte of its
; command tail to the isa-debug-exit port (0xF4); QEMU then exits with
; 2 * byte + 1. Without that device the write does nothing and the program
; ends with return code 1, so a batch run outside QEMU goes on.
        org     100h
        mov     si, 81h
.blank: lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, 9
        je      .blank
        mov     dx, 0F4h
        out     dx, al
        mov     ax, 4C01h
        int     21h

; A stand-in for the DPMI host program, for the loader's checks: a small MZ
; program put under the host's file name (the loader runs only an MZ file
; whole) that ends at once with return code 4 (what the host itself returns
; when it lacks memory) and leaves no host behind.
        cpu     8086
        bits    16
        db      'MZ'
        dw      (file_end - $$) % 512           ; bytes in the last page
        dw      (file_end - $$ + 511) / 512     ; pages
        dw      0                               ; relocations
        dw      (header_end - $$) / 16          ; header paragraphs
        dw      16                              ; least extra paragraphs: the stack
        dw      16                              ; most extra paragraphs
        dw      0                               ; SS
        dw      100h                            ; SP
        dw      0                               ; checksum
        dw      0                               ; IP
        dw      0                               ; CS
        dw      1Ch                             ; relocation table
        dw      0                               ; overlay
        times   32 - ($ - $$) db 0
header_end:
        mov     ax, 4C04h
        int     21h
file_end:

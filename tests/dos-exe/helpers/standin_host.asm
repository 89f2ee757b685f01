; A stand-in for the DPMI host program, for the loader's checks: a .COM put
; under the host's file name that ends at once with return code 4 (what the
; host itself returns when it lacks memory) and leaves no host behind.
        cpu     8086
        bits    16
        org     100h
        mov     ax, 4C04h
        int     21h

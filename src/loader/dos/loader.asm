; dosdigest.exe's real-mode loader: a small MZ program in front of the COFF
; image. It checks DOS, gives back the conventional memory it does not need,
; finds a 32-bit DPMI host (starting the host program named in its settings
; when none is active: beside the program first, then along PATH), switches
; to protected mode, loads the image's sections into one DPMI memory block
; through the transfer buffer and jumps to the image's entry point.
;
; What the program finds on entry (src/runtime/dos/entry.cpp):
;   CS      32-bit code, base = the block, limit = the block
;   DS ES SS 32-bit data over the same bytes; ESP at the top of the block,
;           where the stack of the settings' size lies above .bss
;   FS      the loader's own segment: the information block at offset 0
; Every failure prints one line on standard output and ends with its own
; return code (the table is in docs/platforms.md, section "The loader").
;
; Assembled by NASM into a flat file: nasm -f bin -I DIR/ loader.asm -o
; loader.bin, where DIR holds loader_info.inc as the build writes it.

        cpu     386
        bits    16

HEADER_BYTES    equ 32
STACK_BYTES     equ 2048

; The COFF headers behind the loader: the file header, the optional header of
; an executable and the headers of .text, .data and .bss; their sizes and the
; offsets of the fields read (the section headers in the copy read into coff
; are named at the end).
COFF_FILE_BYTES         equ 20
COFF_OPTIONAL_BYTES     equ 28
COFF_SECTION_BYTES      equ 40
COFF_HEADERS            equ COFF_FILE_BYTES + COFF_OPTIONAL_BYTES + 3 * COFF_SECTION_BYTES
COFF_MACHINE            equ 0
COFF_SECTION_COUNT      equ 2
COFF_OPTIONAL_SIZE      equ 16
COFF_FLAGS              equ 18
COFF_AOUT_MAGIC         equ COFF_FILE_BYTES + 0
COFF_TEXT_BYTES         equ COFF_FILE_BYTES + 4
COFF_DATA_BYTES         equ COFF_FILE_BYTES + 8
COFF_BSS_BYTES          equ COFF_FILE_BYTES + 12
COFF_ENTRY              equ COFF_FILE_BYTES + 16
COFF_TEXT_START         equ COFF_FILE_BYTES + 20
COFF_DATA_START         equ COFF_FILE_BYTES + 24
SECTION_NAME_BYTES      equ 8
SECTION_VADDR           equ 12
SECTION_SIZE            equ 16
SECTION_FILE_AT         equ 20

; The host program's MZ header: the bytes read of it (as far as the field at
; 3Ch), its fixed part and the offsets of its fields. Behind the field at 3Ch
; a PE-style header may start (HDPMI32.EXE's "PX", measured; a Win32
; program's "PE"): the signature and file header, with the section count and
; the optional header's size, then the optional header and the section
; table, each section's bytes in the file given by their size and offset.
MZ_READ                 equ 64
MZ_FIXED                equ 28
MZ_LAST_PAGE            equ 2
MZ_PAGES                equ 4
MZ_RELOCATIONS          equ 6
MZ_HEADER_PARAGRAPHS    equ 8
MZ_RELOCATION_TABLE     equ 18h
MZ_NEW_HEADER           equ 3Ch
PE_FILE_BYTES           equ 24
PE_SECTION_COUNT        equ 6
PE_OPTIONAL_SIZE        equ 20
PE_SECTION_BYTES        equ 40
PE_RAW_SIZE             equ 16
PE_RAW_AT               equ 20

; Return codes, one per kind of failure.
RC_DOS_VERSION  equ 102
RC_LOW_MEMORY   equ 103
RC_NO_HOST      equ 104
RC_HOST_ABSENT  equ 105
RC_NO_SWITCH    equ 106
RC_DESCRIPTORS  equ 107     ; the start-up's too (src/platform/return_codes.h, a test compares)
RC_EXT_MEMORY   equ 108
RC_FILE_ACCESS  equ 109
RC_BAD_IMAGE    equ 110

LOADER_MARK     equ 'DDLE'                      ; the loader's last four bytes

; ---------------------------------------------------------------------------
; The MZ header: DOS loads the loader alone (its file length), gives it at
; least its own variables and stack, and as much more as there is, which the
; loader gives back at once.
        section header start=0
        db      'MZ'
        dw      file_bytes % 512                ; bytes in the last page
        dw      (file_bytes + 511) / 512        ; pages
        dw      0                               ; relocations
        dw      HEADER_BYTES / 16               ; header paragraphs
        dw      (variables_end - body_end + 15) / 16 ; least extra paragraphs
        dw      0FFFFh                          ; most extra paragraphs
        dw      STUB_BYTES / 16                 ; SS (from the load segment)
        dw      stack_top                       ; SP
        dw      0                               ; checksum
        dw      stub                            ; IP
        dw      0                               ; CS
        dw      1Ch                             ; relocation table
        dw      0                               ; overlay
        dd      0

; ---------------------------------------------------------------------------
; The first code run: DOS loads a file cut short as far as it goes and runs
; whatever lies in memory beyond, so before any other code or text of the
; loader is used, the mark at the loader's end must be there. It is cleared
; once seen, so that a loader left in memory by an earlier run cannot stand
; in for a missing one. Its own line and code come before anything else; only
; a cut inside the MZ header or this code is beyond help. The body follows at
; the next paragraph, as the loader's segment.
        section stub follows=header vstart=0
stub:
        mov     ax, cs
        add     ax, STUB_BYTES / 16
        mov     ds, ax
        cmp     dword [loader_mark], LOADER_MARK
        jne     .cut
        mov     dword [loader_mark], 0
        push    ax
        push    word start
        retf
.cut:
        push    cs
        pop     ds
        mov     ah, 40h
        mov     bx, 1
        mov     cx, t_loader_cut_end - t_loader_cut
        mov     dx, t_loader_cut
        int     21h
        mov     ax, 4C00h + RC_BAD_IMAGE
        int     21h
t_loader_cut    db      'Load error: the program', 39, 's file is cut short', 13, 10
t_loader_cut_end:
        align   16, db 0
STUB_BYTES      equ     $ - stub

; ---------------------------------------------------------------------------
        section body follows=stub vstart=0

; The information block, at offset 0 of the loader's segment: its fields
; and the settings as assembled (stack, transfer, host) come from the table of
; tools/dos/loader_info.py, which the build writes out as this include;
; tools/dos/loader_settings.py changes the settings in a built program. The
; rest is filled in before the jump.
%include "loader_info.inc"

; ---- Texts of the messages (zero-terminated).
t_load_error    db      'Load error: ', 0
t_colon         db      ': ', 0
t_crlf          db      13, 10, 0
t_dos_version   db      'this program needs DOS 3.0 or later', 0
t_no_path       db      'the program', 39, 's own path is missing from the environment', 0
t_low_memory    db      'too little conventional memory to load; free some', 0
t_host_memory   db      'no DOS memory for ', 0
t_no_host_1     db      'no DPMI host (', 0
t_no_host_2     db      ' beside it or on PATH)', 0
t_not_started   db      ' failed (DOS error ', 0
t_ran_1         db      ' returned ', 0
t_ran_2         db      ', no host', 0
t_close_paren   db      ')', 0
t_host_not_program db   ' is not a DOS program', 0
t_host_cut_short db     ' is cut short', 0
t_host_is_self  db      ' is this program', 0
t_no_switch     db      'the DPMI host did not switch to 32-bit mode', 0
t_descriptors   db      'the DPMI host gave no descriptors', 0
t_ext_memory_1  db      'not enough extended memory (', 0
t_ext_memory_2  db      ' KiB needed)', 0
t_cannot_open   db      'cannot open the program', 39, 's file', 0
t_cannot_read   db      'cannot read the program', 39, 's file', 0
t_cut_short     db      'the program', 39, 's file is cut short', 0
t_not_image     db      'the program', 39, 's file holds no valid 32-bit image', 0
t_path_name     db      'PATH='
t_section_names db      '.text', 0, 0, 0, '.data', 0, 0, 0, '.bss', 0, 0, 0, 0
empty_tail      db      0, 13

; ---------------------------------------------------------------------------
start:
        call    hold_break_key          ; before any DOS call can find the key
        mov     ax, cs
        mov     ds, ax
        mov     bx, es
        mov     es, ax
        cld
        mov     di, file_body_end       ; DOS leaves the variables as it found them
        mov     cx, stack_bottom - file_body_end
        xor     al, al
        rep     stosb
        mov     [psp_segment], bx
        mov     [loader_segment], cs
        mov     [info_loader_segment], cs

        ; DOS 3.0 or later: handles, the program's path in the environment.
        mov     ax, 3000h
        int     21h
        cmp     al, 3
        jae     .dos_ok
        mov     al, RC_DOS_VERSION
        mov     si, t_dos_version
        jmp     fail
.dos_ok:
        ; Keep the PSP, this loader, its variables and stack and the transfer
        ; buffer; give the rest back.
        mov     ax, cs
        add     ax, (variables_end - info + 15) / 16
        mov     [transfer_segment], ax
        mov     [info_transfer_segment], ax
        mov     bx, [info_transfer_size]
        add     bx, 15
        rcr     bx, 1                   ; a 16-bit size plus 15 may carry
        shr     bx, 3
        add     bx, ax
        sub     bx, [psp_segment]
        mov     es, [psp_segment]
        mov     ah, 4Ah
        int     21h
        push    ds
        pop     es
        call    find_own_path           ; before any failure names the path
        jnc     .memory_kept
        mov     al, RC_LOW_MEMORY
        mov     si, t_low_memory
        jmp     fail
.memory_kept:
        cmp     byte [path], 0
        jne     .path_known
        mov     al, RC_FILE_ACCESS
        mov     si, t_no_path
        jmp     fail
.path_known:
        call    check_image             ; before a host is started for nothing
        call    host_active
        jnc     .host_ready
        call    start_host
.host_ready:
        jmp     switch_to_protected_mode

; ---- The break key, from the loader's first instruction until the
; program's own handler takes it (src/platform/dos/break_key.cpp): DOS calls
; interrupt 23h when it finds the key, and the handler that the shell left
; there ends whichever process is current - during the host's start the host
; itself, half started, its hooks left in freed memory (the loader then found
; no host, and a later start crashed); after the switch the host's own
; handler lets the key pass. The loader's handler only notes the key in the
; information block, where the program reads it and stops at its first read,
; and lets the DOS call go on. The vector goes back from the PSP when the
; program ends, as DOS does for every program.
break_handler:
        mov     byte [cs:info_break_key], 1
        iret

; Vector 23h at break_handler, written into the vector table itself: setting
; it through DOS would be a DOS call, which may look for the key first.
; Keeps every register but the flags.
hold_break_key:
        push    es
        push    ax
        xor     ax, ax
        mov     es, ax
        cli
        mov     word [es:23h * 4], break_handler
        mov     [es:23h * 4 + 2], cs
        sti
        pop     ax
        pop     es
        ret

; The same after the switch, through a selector for the vector table (the
; host may have put its own handler there, which lets the key pass); the key
; is left to the host when no selector is given.
hold_break_key_in_protected_mode:
        push    es
        mov     ax, 0002h
        xor     bx, bx
        int     31h
        jc      .done
        mov     es, ax
        mov     ax, [loader_segment]
        cli
        mov     word [es:23h * 4], break_handler
        mov     [es:23h * 4 + 2], ax
        sti
.done:
        pop     es
        ret

; ---- The program's own path: the string after the environment's last one
; and its count word. Also the environment's size and the names in the block.
; Keeps the carry flag (the result of the memory call before it).
find_own_path:
        pushf
        push    ds
        mov     es, [psp_segment]
        mov     ax, [es:2Ch]
        mov     [environment_segment], ax
        push    ds
        pop     es
        mov     di, path
        mov     byte [di], 0
        or      ax, ax
        jz      .done
        mov     ds, ax
        xor     si, si
.skip_string:
        cmp     byte [si], 0
        je      .strings_end
.skip_char:
        lodsb
        or      al, al
        jnz     .skip_char
        cmp     si, 32768
        jb      .skip_string
        jmp     .done
.strings_end:
        inc     si                      ; the empty string
        cmp     word [si], 1
        jne     .done
        add     si, 2
        mov     cx, PATH_ROOM - 1
.copy:
        lodsb
        stosb
        or      al, al
        jz      .copied
        loop    .copy
        mov     byte [es:di], 0
.copied:
        pop     ds
        push    ds
        mov     [info_environment_size], si
        ; The file name: after the last backslash, slash or colon.
        mov     si, path
        mov     bx, si
.last_part:
        lodsb
        or      al, al
        jz      .name_found
        cmp     al, '\'
        je      .part
        cmp     al, '/'
        je      .part
        cmp     al, ':'
        jne     .last_part
.part:
        mov     bx, si
        jmp     .last_part
.name_found:
        mov     [name_at], bx
        mov     si, bx
        mov     di, info_program_name
        mov     cx, INFO_PROGRAM_NAME_BYTES - 1
.program_name:
        lodsb
        or      al, al
        jz      .base_name
        stosb
        loop    .program_name
.base_name:
        mov     si, bx
        mov     di, info_base_name
        mov     cx, INFO_BASE_NAME_BYTES
.base_char:
        lodsb
        or      al, al
        jz      .done
        cmp     al, '.'
        je      .done
        stosb
        loop    .base_char
.done:
        pop     ds
        push    ds
        pop     es
        popf
        ret

; ---- Opens the program's file and reads the COFF headers behind the loader:
; an i386 executable with .text, .data and .bss, all of whose bytes the file
; holds, or one of the failures.
check_image:
        ; Read-only and not inherited: a host that we start goes resident with
        ; a copy of our handles and never closes them, so an inherited handle
        ; would keep one of DOS's FILES= entries for good on every start.
        mov     ax, 3D80h
        mov     dx, path
        int     21h
        jnc     .opened
        mov     al, RC_FILE_ACCESS
        mov     si, t_cannot_open
        jmp     fail
.opened:
        mov     [file_handle], ax
        mov     bx, ax
        mov     ax, 4202h               ; the file's length
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .read_failed
        mov     [file_length], ax
        mov     [file_length + 2], dx
        mov     ax, 4200h
        mov     cx, file_bytes >> 16
        mov     dx, file_bytes & 0FFFFh
        int     21h
        jc      .read_failed
        mov     ah, 3Fh
        mov     cx, COFF_HEADERS
        mov     dx, coff
        int     21h
        jc      .read_failed
        cmp     ax, COFF_HEADERS
        jb      .cut_short
        cmp     word [coff + COFF_MACHINE], 014Ch ; i386
        jne     .not_image
        cmp     word [coff + COFF_SECTION_COUNT], 3
        jne     .not_image
        cmp     word [coff + COFF_OPTIONAL_SIZE], COFF_OPTIONAL_BYTES
        jne     .not_image
        test    word [coff + COFF_FLAGS], 2 ; executable
        jz      .not_image
        cmp     word [coff + COFF_AOUT_MAGIC], 010Bh
        jne     .not_image
        mov     si, t_section_names
        mov     di, text_header
        mov     cx, 3
.section_name:
        push    cx
        push    di
        mov     cx, SECTION_NAME_BYTES
        repe    cmpsb
        pop     di
        pop     cx
        jne     .not_image
        add     di, COFF_SECTION_BYTES
        loop    .section_name
        ; The optional header repeats the sections' sizes and starts: a
        ; difference is damage, whichever copy holds it.
        mov     si, repeated_fields
        mov     cx, REPEATED_FIELDS
.repeated:
        lodsw
        xchg    ax, bx
        lodsw
        xchg    ax, di
        mov     eax, [bx]
        cmp     eax, [di]
        jne     .not_image
        loop    .repeated
        ; The file holds the image in one piece behind the headers: .text
        ; after them, .data as far behind .text as in memory.
        mov     eax, [text_file_at]
        cmp     eax, COFF_HEADERS
        jb      .not_image
        mov     eax, [data_file_at]
        sub     eax, [text_file_at]
        mov     edx, [data_vaddr]
        sub     edx, [text_vaddr]
        cmp     eax, edx
        jne     .not_image
        ; Addresses: .text from 4 KiB up, .data above it, .bss above that,
        ; all below 1 GiB; the entry point at the start of .text, where the
        ; image puts it.
        mov     eax, [text_vaddr]
        cmp     eax, 1000h
        jb      .not_image
        add     eax, [text_size]
        jc      .not_image
        cmp     eax, [data_vaddr]
        ja      .not_image
        mov     eax, [data_vaddr]
        add     eax, [data_size]
        jc      .not_image
        cmp     eax, [bss_vaddr]
        ja      .not_image
        mov     eax, [bss_vaddr]
        add     eax, [bss_size]
        jc      .not_image
        cmp     eax, 40000000h
        jae     .not_image
        mov     [image_end], eax
        mov     eax, [coff + COFF_ENTRY]
        mov     [entry_point], eax
        cmp     eax, [text_vaddr]
        jne     .not_image
        ; The file holds both sections' bytes.
        mov     si, text_header
        call    section_in_file
        jc      .cut_short
        mov     si, data_header
        call    section_in_file
        jc      .cut_short
        ret
.read_failed:
        mov     al, RC_FILE_ACCESS
        mov     si, t_cannot_read
        jmp     fail
.cut_short:
        mov     al, RC_BAD_IMAGE
        mov     si, t_cut_short
        jmp     fail
.not_image:
        mov     al, RC_BAD_IMAGE
        mov     si, t_not_image
        jmp     fail

; The optional header's copies of the section headers' fields, and those fields.
repeated_fields:
        dw      coff + COFF_TEXT_BYTES, text_size
        dw      coff + COFF_DATA_BYTES, data_size
        dw      coff + COFF_BSS_BYTES, bss_size
        dw      coff + COFF_TEXT_START, text_vaddr
        dw      coff + COFF_DATA_START, data_vaddr
REPEATED_FIELDS equ     ($ - repeated_fields) / 4

; Carry set when the section at SI (its header) ends beyond the file.
section_in_file:
        mov     eax, [si + SECTION_FILE_AT] ; from the COFF header, past the loader
        add     eax, [si + SECTION_SIZE]
        jc      .beyond
        add     eax, file_bytes
        jc      .beyond
        cmp     eax, [file_length]
        ja      .beyond
        clc
        ret
.beyond:
        stc
        ret

; ---- Carry clear when a DPMI host that runs 32-bit programs is active; its
; entry and the paragraphs of its private data are kept.
host_active:
        push    es
        mov     ax, 1687h
        int     2Fh
        or      ax, ax
        jnz     .none
        test    bl, 1
        jz      .none
        mov     [host_entry], di
        mov     [host_entry + 2], es
        mov     [host_paragraphs], si
        pop     es
        clc
        ret
.none:
        pop     es
        stc
        ret

; ---- No host: the first host program found, beside the program and then in
; each directory of PATH, is run, whatever it returns; then a host must be
; active, or the loader fails.
start_host:
        ; Beside the program: its path up to the file name.
        mov     si, path
        mov     cx, [name_at]
        sub     cx, si
        mov     di, host_path
        rep     movsb
        call    try_host
        jnc     .ran
        ; PATH, in order.
        call    find_path_variable
        jc      .not_found
.next_entry:
        mov     ds, [environment_segment]
        mov     di, host_path
        mov     cx, PATH_ROOM - INFO_HOST_FILE_NAME_BYTES ; room for a backslash and the name
.entry_char:
        lodsb
        or      al, al
        jz      .entry_end
        cmp     al, ';'
        je      .entry_end
        jcxz    .entry_char             ; too long: dropped below
        stosb
        dec     cx
        jmp     .entry_char
.entry_end:
        push    cs
        pop     ds
        mov     [path_cursor], si
        mov     [path_last], al
        cmp     di, host_path           ; an empty entry names nothing
        je      .entry_done
        jcxz    .entry_done
        mov     al, [di - 1]
        cmp     al, '\'
        je      .separated
        cmp     al, '/'
        je      .separated
        cmp     al, ':'
        je      .separated
        mov     al, '\'
        stosb
.separated:
        call    try_host
        jnc     .ran
.entry_done:
        mov     si, [path_cursor]
        cmp     byte [path_last], 0
        jne     .next_entry
.not_found:
        mov     al, RC_NO_HOST
        call    begin_line
        mov     si, t_no_host_1
        call    append
        mov     si, info_host_file_name
        call    append
        mov     si, t_no_host_2
        call    append
        jmp     end_line
.ran:
        call    host_active
        jc      .still_none
        ret
.still_none:
        mov     al, RC_HOST_ABSENT
        call    begin_line
        mov     si, host_path
        call    append
        mov     si, t_ran_1
        call    append
        movzx   eax, byte [host_return_code]
        call    append_number
        mov     si, t_ran_2
        call    append
        jmp     end_line

; SI: the PATH variable's value in the environment (DS unchanged), or carry.
find_path_variable:
        mov     es, [environment_segment]
        xor     di, di
        cmp     word [environment_segment], 0
        je      .none
.variable:
        cmp     byte [es:di], 0
        je      .none
        mov     si, t_path_name
        mov     cx, 5
        push    di
        repe    cmpsb
        pop     bx
        je      .found
        mov     di, bx
        xor     al, al
        mov     cx, 32768
        repne   scasb
        jne     .none
        jmp     .variable
.found:
        mov     si, di
        push    ds
        pop     es
        clc
        ret
.none:
        push    ds
        pop     es
        stc
        ret

; The host's name after the directory in host_path (DI at its end). Carry set
; when no such file is there; otherwise the program is run and its return
; code kept, and only a failure to run it ends the loader.
try_host:
        mov     si, info_host_file_name
.name:
        lodsb
        stosb
        or      al, al
        jnz     .name
        mov     ax, 4300h
        mov     dx, host_path
        int     21h
        jc      .absent
        test    cl, 18h                 ; a directory or a volume label
        jnz     .absent
        ; Run only a DOS program that the file holds whole (DOS would run a
        ; cut one into the bytes beyond, and a text file as a .COM).
        mov     ax, 3D00h
        mov     dx, host_path
        int     21h
        jc      .not_run
        xchg    ax, bx
        call    check_host
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jc      host_refused
        mov     word [exec_block], 0    ; the loader's environment
        mov     word [exec_block + 2], empty_tail
        mov     [exec_block + 4], cs
        mov     ax, [psp_segment]
        mov     word [exec_block + 6], 5Ch
        mov     [exec_block + 8], ax
        mov     word [exec_block + 10], 6Ch
        mov     [exec_block + 12], ax
        mov     [saved_sp], sp
        mov     [saved_ss], ss
        mov     bx, exec_block
        mov     dx, host_path
        mov     ax, 4B00h
        int     21h
        cli
        mov     ss, [cs:saved_ss]
        mov     sp, [cs:saved_sp]
        sti
        pushf
        call    hold_break_key          ; whatever the host did with the vector
        popf
        push    cs
        pop     ds
        push    cs
        pop     es
        cld
        jc      .not_run
        mov     ah, 4Dh
        int     21h
        mov     [host_return_code], al
        clc
        ret
.absent:
        stc
        ret
.not_run:
        push    ax
        cmp     ax, 8                   ; not enough memory
        jne     .other
        mov     al, RC_LOW_MEMORY
        call    begin_line
        mov     si, t_host_memory
        call    append
        mov     si, host_path
        call    append
        jmp     end_line
.other:
        mov     al, RC_HOST_ABSENT
        call    begin_line
        mov     si, host_path
        call    append
        mov     si, t_not_started
        call    append
        pop     ax
        movzx   eax, ax
        call    append_number
        mov     si, t_close_paren
        call    append
        jmp     end_line

; The host program at host_path is not one to run: SI says what it is.
host_refused:
        push    si
        mov     al, RC_HOST_ABSENT
        call    begin_line
        mov     si, host_path
        call    append
        pop     si
        call    append
        jmp     end_line

; The host file open as BX: carry clear when it is a DOS program that the file
; holds whole, else carry set and SI what it is. Its MZ header must make sense
; (DOS runs whatever it says) and the image it names lie inside the file; the
; image must not end with the loader's mark (this program under the host's
; name would start itself again and again); and where the header leads to a
; PE-style header at the offset in 3Ch (HDPMI32's "PX" header, whose
; sections the host reads itself), each section's bytes lie inside the file.
; The line's room holds what is read: no line is made until this returns.
check_host:
        mov     ax, 4202h               ; the file's length
        xor     cx, cx
        xor     dx, dx
        int     21h
        jnc     .length_known
        xor     ax, ax
        xor     dx, dx
.length_known:
        mov     [host_length], ax
        mov     [host_length + 2], dx
        xor     eax, eax
        mov     cx, MZ_READ
        mov     dx, host_header
        call    host_read_at
        ; Judged on the bytes read alone: the buffer may hold others beyond.
        mov     si, t_host_not_program
        cmp     ax, 2
        jb      .refused
        cmp     word [host_header], 'MZ'
        jne     .refused
        mov     si, t_host_cut_short
        cmp     ax, MZ_FIXED
        jb      .refused
        mov     [host_header_read], ax
        ; The image: whole pages but the last, which holds the count given (0:
        ; a whole page); in it the header, at least the fixed part with the
        ; relocation table after it, and at least one byte to load behind.
        mov     si, t_host_not_program
        movzx   ecx, word [host_header + MZ_LAST_PAGE]
        cmp     cx, 512
        ja      .refused
        movzx   eax, word [host_header + MZ_PAGES]
        or      ax, ax
        jz      .refused
        shl     eax, 9
        jcxz    .whole_pages
        sub     eax, 512
        add     eax, ecx
.whole_pages:
        movzx   edx, word [host_header + MZ_HEADER_PARAGRAPHS]
        shl     edx, 4
        cmp     edx, MZ_FIXED
        jb      .refused
        cmp     edx, eax
        jae     .refused
        movzx   ecx, word [host_header + MZ_RELOCATIONS]
        jcxz    .relocations_inside
        movzx   edi, word [host_header + MZ_RELOCATION_TABLE]
        cmp     di, MZ_FIXED
        jb      .refused
        lea     ecx, [edi + ecx * 4]
        cmp     ecx, edx
        ja      .refused
.relocations_inside:
        mov     si, t_host_cut_short
        cmp     eax, [host_length]
        ja      .refused
        sub     eax, 4
        mov     cx, 4
        mov     dx, host_mark
        call    host_read_at
        cmp     ax, 4
        jb      .not_this_program
        mov     si, t_host_is_self
        cmp     dword [host_mark], LOADER_MARK
        je      .refused
.not_this_program:
        ; A PE-style header: the field at 3Ch inside the MZ header names a
        ; place in the file that starts with its signature.
        cmp     word [host_header_read], MZ_READ
        jb      .runnable
        cmp     word [host_header + MZ_HEADER_PARAGRAPHS], MZ_READ / 16
        jb      .runnable
        mov     eax, [host_header + MZ_NEW_HEADER]
        mov     [host_at], eax
        mov     cx, PE_FILE_BYTES
        mov     dx, pe_header
        call    host_read_at
        cmp     ax, 4
        jb      .runnable
        cmp     word [pe_header + 2], 0
        jne     .runnable
        cmp     word [pe_header], 'PX'
        je      .pe_style
        cmp     word [pe_header], 'PE'
        jne     .runnable
.pe_style:
        ; Its file header whole, then the section table behind the optional
        ; header, each section's header and bytes inside the file.
        mov     si, t_host_cut_short
        cmp     ax, PE_FILE_BYTES
        jb      .refused
        movzx   eax, word [pe_header + PE_OPTIONAL_SIZE]
        add     eax, PE_FILE_BYTES
        add     eax, [host_at]
        jc      .refused
        mov     [host_at], eax
        mov     ax, [pe_header + PE_SECTION_COUNT]
        mov     [host_sections], ax
.section:
        sub     word [host_sections], 1
        jb      .runnable
        mov     eax, [host_at]
        add     dword [host_at], PE_SECTION_BYTES
        mov     cx, PE_SECTION_BYTES
        mov     dx, pe_section
        call    host_read_at
        cmp     ax, PE_SECTION_BYTES
        jb      .refused
        mov     eax, [pe_section + PE_RAW_SIZE]
        add     eax, [pe_section + PE_RAW_AT]
        jc      .refused
        cmp     eax, [host_length]
        jbe     .section
.refused:
        stc
        ret
.runnable:
        clc
        ret

; CX bytes of the host file BX from its offset EAX to DX: AX the bytes read,
; 0 when DOS failed.
host_read_at:
        push    dx
        push    cx
        mov     dx, ax
        shr     eax, 16
        mov     cx, ax
        mov     ax, 4200h
        int     21h
        pop     cx
        pop     dx
        jc      .failed
        mov     ah, 3Fh
        int     21h
        jnc     .done
.failed:
        xor     ax, ax
.done:
        ret

; ---------------------------------------------------------------------------
; The switch, then the image into its block and the jump.
switch_to_protected_mode:
        mov     bx, [host_paragraphs]
        xor     ax, ax
        or      bx, bx
        jz      .no_private_data
        mov     ah, 48h
        int     21h
        jnc     .no_private_data
        mov     al, RC_LOW_MEMORY
        mov     si, t_low_memory
        jmp     fail
.no_private_data:
        mov     es, ax
        mov     ax, 1                   ; a 32-bit program
        call    far [host_entry]
        jnc     .in_protected_mode
        push    cs
        pop     ds
        mov     al, RC_NO_SWITCH
        mov     si, t_no_switch
        jmp     fail
.in_protected_mode:
        ; CS, DS and SS select the loader's segment, ES the PSP.
        mov     byte [protected], 1
        mov     [info_psp_selector], es
        mov     [info_loader_code_selector], cs
        call    hold_break_key_in_protected_mode
        push    ds
        pop     es
        mov     ax, 0002h               ; the transfer buffer
        mov     bx, [transfer_segment]
        int     31h
        jc      no_descriptors
        mov     [info_transfer_selector], ax
        mov     [transfer_selector], ax

        ; One block: the image from address 0, .bss, then the stack.
        mov     eax, [image_end]
        add     eax, 0FFFh
        and     eax, 0FFFFF000h
        mov     ecx, [info_minimum_stack]
        add     ecx, 0FFFh
        jc      ext_memory
        and     ecx, 0FFFFF000h
        add     eax, ecx
        jc      ext_memory
        mov     [block_size], eax
        mov     [info_initial_size], eax
        mov     cx, ax
        shr     eax, 16
        mov     bx, ax
        mov     ax, 0501h
        int     31h
        jc      ext_memory
        mov     [block_linear], cx
        mov     [block_linear + 2], bx
        mov     [info_memory_handle], di
        mov     [info_memory_handle + 2], si
        ; The start-up takes the heap's first region at once, a block of its
        ; own: without room for it too the program could not start.
        mov     bx, HEAP_FIRST_REGION >> 16
        mov     cx, HEAP_FIRST_REGION & 0FFFFh
        mov     ax, 0501h
        int     31h
        jc      .no_heap_room
        mov     ax, 0502h
        int     31h
        jmp     .heap_room
.no_heap_room:
        mov     si, [info_memory_handle + 2]
        mov     di, [info_memory_handle]
        mov     ax, 0502h
        int     31h
        jmp     ext_memory
.heap_room:

        mov     ax, 0000h               ; code and data descriptors
        mov     cx, 2
        int     31h
        jc      no_descriptors
        mov     [code_selector], ax
        push    ax
        mov     ax, 0003h
        int     31h
        mov     bx, ax
        pop     ax
        add     ax, bx
        mov     [data_selector], ax
        mov     bx, [code_selector]
        mov     dl, 0FAh & 9Fh          ; present, code, readable
        call    describe
        jc      no_descriptors
        mov     bx, [data_selector]
        mov     dl, 0F2h & 9Fh          ; present, data, writable
        call    describe
        jc      no_descriptors

        ; .text and .data from the file.
        mov     si, text_header
        call    load_section
        mov     si, data_header
        call    load_section
        mov     word [rm_eax], 3E00h
        mov     ax, [file_handle]
        mov     [rm_ebx], ax
        call    dos_call

        ; The jump, with FS on the information block.
        mov     ax, [data_selector]
        mov     bx, [code_selector]
        movzx   ebx, bx
        mov     ecx, [entry_point]
        mov     edx, [block_size]
        mov     si, ds
        mov     fs, si
        xor     si, si
        mov     gs, si
        mov     es, ax
        mov     ss, ax
        mov     esp, edx
        push    ebx
        push    ecx
        mov     ds, ax
        o32 retf

; Base, access rights and limit of the descriptor BX; DL the access byte
; without its privilege level, which is the loader's own.
describe:
        push    bx
        push    dx
        mov     ax, 0007h
        mov     cx, [block_linear + 2]
        mov     dx, [block_linear]
        int     31h
        pop     dx
        pop     bx
        jc      .done
        mov     cx, cs
        and     cl, 3
        shl     cl, 5
        or      cl, dl
        mov     ch, 40h                 ; 32-bit
        mov     ax, 0009h
        int     31h
        jc      .done
        mov     eax, [block_size]
        dec     eax
        mov     dx, ax
        shr     eax, 16
        mov     cx, ax
        mov     ax, 0008h
        int     31h
.done:
        ret

; The section whose header is at SI, read through the transfer buffer to its
; address in the block.
load_section:
        mov     eax, [si + SECTION_FILE_AT]
        add     eax, file_bytes
        mov     word [rm_eax], 4200h
        mov     bx, [file_handle]
        mov     [rm_ebx], bx
        mov     [rm_edx], ax
        shr     eax, 16
        mov     [rm_ecx], ax
        push    si
        call    dos_call
        pop     si
        jc      read_error
        mov     eax, [si + SECTION_VADDR]
        mov     [load_at], eax
        mov     eax, [si + SECTION_SIZE]
        mov     [load_left], eax
.piece:
        mov     eax, [load_left]
        or      eax, eax
        jz      .done
        movzx   ecx, word [info_transfer_size]
        cmp     eax, ecx
        jae     .sized
        mov     ecx, eax
.sized:
        mov     word [rm_eax], 3F00h
        mov     ax, [file_handle]
        mov     [rm_ebx], ax
        mov     [rm_ecx], cx
        mov     word [rm_edx], 0
        mov     ax, [transfer_segment]
        mov     [rm_ds], ax
        call    dos_call
        jc      read_error
        movzx   ecx, word [rm_eax]
        or      ecx, ecx
        jz      cut_short
        sub     [load_left], ecx
        jb      cut_short
        mov     edi, [load_at]
        add     [load_at], ecx
        push    ds
        mov     es, [data_selector]
        mov     ds, [transfer_selector]
        xor     esi, esi
        mov     eax, ecx                ; by doublewords, then the last bytes
        shr     ecx, 2
        a32 rep movsd
        mov     ecx, eax
        and     ecx, 3
        a32 rep movsb
        pop     ds
        push    ds
        pop     es
        jmp     .piece
.done:
        ret

; Interrupt 21h in real mode with the registers of rm_* (DS as rm_ds says);
; carry as DOS set it. Clobbers AX, BX, CX, EDI.
dos_call:
        xor     ax, ax
        mov     [rm_flags], ax
        mov     [rm_es], ax
        mov     [rm_fs], ax
        mov     [rm_gs], ax
        mov     [rm_sp], ax             ; the host gives the stack
        mov     [rm_ss], ax
        mov     ax, 0300h
        mov     bx, 21h
        xor     cx, cx
        mov     edi, rm_registers
        int     31h
        jc      .failed
        test    byte [rm_flags], 1
        jnz     .failed
        clc
        ret
.failed:
        stc
        ret

no_descriptors:
        mov     al, RC_DESCRIPTORS
        mov     si, t_descriptors
        jmp     fail
ext_memory:
        mov     al, RC_EXT_MEMORY
        call    begin_line
        mov     si, t_ext_memory_1
        call    append
        ; The image, .bss, the stack and the heap's first region, in KiB:
        ; their sum may pass 4 GiB.
        mov     eax, [image_end]
        xor     edx, edx
        add     eax, [info_minimum_stack]
        adc     edx, 0
        add     eax, HEAP_FIRST_REGION
        adc     edx, 0
        shrd    eax, edx, 10
        inc     eax
        call    append_number
        mov     si, t_ext_memory_2
        call    append
        jmp     end_line
read_error:
        mov     al, RC_FILE_ACCESS
        mov     si, t_cannot_read
        jmp     fail
cut_short:
        mov     al, RC_BAD_IMAGE
        mov     si, t_cut_short
        jmp     fail

; ---------------------------------------------------------------------------
; The one line of a failure: "PATH: reason" (or "Load error: reason" while
; the path is unknown), written to standard output; then the return code AL.
fail:
        push    si
        call    begin_line
        pop     si
        call    append
end_line:
        mov     si, t_crlf
        call    append
        mov     cx, di
        sub     cx, line
        mov     [rm_ecx], cx
        mov     word [rm_ebx], 1
        mov     word [rm_edx], line
        mov     word [rm_eax], 4000h
        cmp     byte [protected], 0
        jne     .protected
        mov     ax, 4000h
        mov     bx, 1
        mov     dx, line
        int     21h
        jmp     .end
.protected:
        mov     ax, [loader_segment]
        mov     [rm_ds], ax
        call    dos_call
.end:
        mov     al, [return_code]
        mov     ah, 4Ch
        int     21h

; AL: the return code. Starts the line in DI with the path or "Load error".
begin_line:
        push    ds                      ; DS: the loader's segment, in either mode
        pop     es
        mov     [return_code], al
        mov     di, line
        cmp     byte [path], 0
        je      .no_path
        mov     si, path
        call    append
        mov     si, t_colon
        jmp     append
.no_path:
        mov     si, t_load_error
        ; fall through
; The zero-terminated text at SI after DI, as far as the line has room.
append:
        lodsb
        or      al, al
        jz      .done
        cmp     di, line + LINE_ROOM - 3
        jae     append
        stosb
        jmp     append
.done:
        ret

; EAX in decimal after DI.
append_number:
        mov     ebx, 10
        xor     cx, cx
.digit:
        xor     edx, edx
        div     ebx
        add     dl, '0'
        push    dx
        inc     cx
        or      eax, eax
        jnz     .digit
.put:
        pop     ax
        stosb
        loop    .put
        ret

        align   16, db 0
body_end:
; The loader ends here in the file, with its mark last; the COFF image starts
; at the next 512-byte boundary.
        times   (512 - (HEADER_BYTES + STUB_BYTES + body_end - info + 4) % 512) % 512 db 0
loader_mark     dd      LOADER_MARK
file_body_end:

; ---------------------------------------------------------------------------
; Variables, stack and (above them, at run time) the transfer buffer.
PATH_ROOM       equ     144
LINE_ROOM       equ     320

; Room up to the next multiple of %1 bytes from the segment's start: what
; alignb does, but nasm 2.16.01 warns of an unknown warning name for alignb
; in a section without bytes.
%macro pad_to 1
        resb    (%1 - ($ - info) % %1) % %1
%endmacro

        absolute file_body_end
loader_segment:         resw    1
psp_segment:            resw    1
environment_segment:    resw    1
transfer_segment:       resw    1
transfer_selector:      resw    1
code_selector:          resw    1
data_selector:          resw    1
file_handle:            resw    1
name_at:                resw    1
path_cursor:            resw    1
path_last:              resb    1
protected:              resb    1
return_code:            resb    1
host_return_code:       resb    1
saved_sp:               resw    1
saved_ss:               resw    1
host_entry:             resd    1
host_paragraphs:        resw    1
exec_block:             resb    14
                        pad_to  4
file_length:            resd    1
image_end:              resd    1
entry_point:            resd    1
block_size:             resd    1
block_linear:           resd    1
load_at:                resd    1
load_left:              resd    1
host_length:            resd    1
host_at:                resd    1
host_header_read:       resw    1
host_sections:          resw    1
coff:                   resb    COFF_HEADERS
rm_registers:
rm_edi:                 resd    1
rm_esi:                 resd    1
rm_ebp:                 resd    1
                        resd    1
rm_ebx:                 resd    1
rm_edx:                 resd    1
rm_ecx:                 resd    1
rm_eax:                 resd    1
rm_flags:               resw    1
rm_es:                  resw    1
rm_ds:                  resw    1
rm_fs:                  resw    1
rm_gs:                  resw    1
rm_ip:                  resw    1
rm_cs:                  resw    1
rm_sp:                  resw    1
rm_ss:                  resw    1
path:                   resb    PATH_ROOM
host_path:              resb    PATH_ROOM
line:                   resb    LINE_ROOM
                        pad_to  2
stack_bottom:
                        resb    STACK_BYTES
stack_top:
                        pad_to  16
variables_end:

; The section headers in the copy of the COFF headers, and their fields used above.
text_header     equ     coff + COFF_FILE_BYTES + COFF_OPTIONAL_BYTES
data_header     equ     text_header + COFF_SECTION_BYTES
bss_header      equ     data_header + COFF_SECTION_BYTES
text_vaddr      equ     text_header + SECTION_VADDR
text_size       equ     text_header + SECTION_SIZE
data_vaddr      equ     data_header + SECTION_VADDR
data_size       equ     data_header + SECTION_SIZE
bss_vaddr       equ     bss_header + SECTION_VADDR
bss_size        equ     bss_header + SECTION_SIZE
text_file_at    equ     text_header + SECTION_FILE_AT
data_file_at    equ     data_header + SECTION_FILE_AT
; What check_host reads of the host file, in the line's room.
host_header     equ     line
pe_header       equ     host_header + MZ_READ
pe_section      equ     pe_header + PE_FILE_BYTES
host_mark       equ     pe_section + PE_SECTION_BYTES

file_bytes      equ     HEADER_BYTES + STUB_BYTES + (file_body_end - info)

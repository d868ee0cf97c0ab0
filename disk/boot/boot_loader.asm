; The boot sector that the formatter writes on every diskette.
;
; Assembled whole (512 bytes) with "nasm -f bin boot_loader.asm"; the bytes are kept in
; boot_sector_template.cc (regenerate it with update_template.sh) and a test checks that both agree.
; The parameter block holds the 1.44 MB values; every format overwrites 0Dh-1Ah with its type's.
;
; At boot the loader:
;   - builds a copy of the BIOS diskette parameter table in which each nonzero byte of the override
;     at 2Bh replaces the BIOS byte, and points interrupt 1Eh at it;
;   - resets the boot drive (the byte at 1FDh);
;   - reads the first root directory sector (reserved + FATs x sectors per FAT + hidden sectors)
;     and compares its first two names with "IO      SYS" and "MSDOS   SYS";
;   - when both match, loads IO.SYS (contiguous from the first data sector) at 0070:0000 and jumps
;     there with the media descriptor in CH, the boot drive in DL and the first data sector
;     (0-based logical sector number) in BX;
;   - otherwise prints "Non-System disk or disk error" (names differ, root directory unreadable) or
;     "Disk Boot failure" (reset or load failed), waits for a key, puts the interrupt 1Eh vector
;     back and restarts the boot with interrupt 19h.

        bits 16
        org 7C00h

PARAM_COPY      equ 0522h       ; our copy of the diskette parameter table (11 bytes)
OLD_VECTOR      equ 0500h       ; interrupt 1Eh vector found at start (offset, segment)
ROOT_LBA        equ 0504h       ; first root directory sector (32-bit)
DATA_LBA        equ 0508h       ; first data sector (32-bit)
ROOT_BUFFER     equ 7E00h       ; the root directory sector just after this one
LOAD_SEGMENT    equ 0070h
MAX_LOAD        equ 58          ; sectors that fit between 0700h and the stack below 7C00h
VECTOR_1E       equ 1Eh * 4
READ_TRIES      equ 3

start:
        jmp short loader
        nop
oem_name        db "QWFMT1.2"
bytes_per_sector dw 512
sectors_per_cluster db 1
reserved_sectors dw 1
fat_count       db 2
root_entries    dw 224
total_sectors   dw 2880
media           db 0F0h
sectors_per_fat dw 9
sectors_per_track dw 18
heads           db 2
heads_high      db 0            ; with heads, the word the loader divides by
hidden_sectors  dd 0
        times 2Bh - ($ - $$) db 0
override        db 0, 0, 0, 0, 12h, 0, 0, 0, 0, 01h, 0

loader:
        cli
        xor ax, ax
        mov ss, ax
        mov sp, 7C00h
        mov ds, ax
        mov es, ax
        sti
        cld

        ; Copy the BIOS table, taking each nonzero override byte in place of the BIOS byte. DS
        ; points at the BIOS table during the copy; the override and the copy are reached through
        ; SS and ES, which stay 0.
        mov si, [VECTOR_1E]
        mov ax, [VECTOR_1E + 2]
        mov [OLD_VECTOR], si
        mov [OLD_VECTOR + 2], ax
        mov di, PARAM_COPY
        mov bx, override
        mov cx, 11
        mov ds, ax
.copy:
        lodsb
        mov dl, [ss:bx]
        test dl, dl
        jz .keep
        mov al, dl
.keep:
        stosb
        inc bx
        loop .copy
        push ss
        pop ds
        cli
        mov word [VECTOR_1E], PARAM_COPY
        mov word [VECTOR_1E + 2], 0
        sti

        mov dl, [boot_drive]
        xor ax, ax
        int 13h
        jc boot_failure

        ; First root directory sector = FATs x sectors per FAT + reserved + hidden.
        mov al, [fat_count]
        xor ah, ah
        mul word [sectors_per_fat]
        add ax, [reserved_sectors]
        adc dx, 0
        add ax, [hidden_sectors]
        adc dx, [hidden_sectors + 2]
        mov [ROOT_LBA], ax
        mov [ROOT_LBA + 2], dx
        mov bx, ROOT_BUFFER
        call read_sector
        jc non_system

        mov si, system_names
        mov di, ROOT_BUFFER
        mov cx, 11
        repe cmpsb
        jne non_system
        mov di, ROOT_BUFFER + 32
        mov cl, 11
        repe cmpsb
        jne non_system

        ; First data sector = root directory sector + (root entries + 15) / 16.
        mov ax, [root_entries]
        add ax, 15
        mov cl, 4
        shr ax, cl
        add ax, [ROOT_LBA]
        mov dx, [ROOT_LBA + 2]
        adc dx, 0
        mov [DATA_LBA], ax
        mov [DATA_LBA + 2], dx

        ; Sectors of IO.SYS: (size / 256 + 2) / 2 covers the whole file (files stay below
        ; 16 MB, so the size's top byte is 0), at most what fits below this sector.
        mov ax, [ROOT_BUFFER + 29]
        add ax, 2
        shr ax, 1
        cmp ax, MAX_LOAD
        jbe .count
        mov ax, MAX_LOAD
.count:
        mov cx, ax
        mov ax, LOAD_SEGMENT
        mov es, ax
        xor bx, bx
        mov ax, [DATA_LBA]
        mov dx, [DATA_LBA + 2]
.load:
        push cx
        call read_sector
        pop cx
        jc boot_failure
        add ax, 1
        adc dx, 0
        mov si, es
        add si, 512 / 16
        mov es, si
        loop .load

        mov ch, [media]
        mov dl, [boot_drive]
        mov bx, [DATA_LBA]
        jmp LOAD_SEGMENT:0000h

non_system:
        mov si, message_non_system
        jmp short show
boot_failure:
        mov si, message_boot_failure
show:
        lodsb
        test al, al
        jz .wait
        mov ah, 0Eh
        mov bx, 0007h
        int 10h
        jmp short show
.wait:
        xor ah, ah
        int 16h
        xor ax, ax
        mov ds, ax
        cli
        mov ax, [OLD_VECTOR]
        mov [VECTOR_1E], ax
        mov ax, [OLD_VECTOR + 2]
        mov [VECTOR_1E + 2], ax
        sti
        int 19h

; Reads the logical sector DX:AX into ES:BX, trying READ_TRIES times with a reset after each
; failure. Carry set when every try failed. Keeps AX, BX, DX.
read_sector:
        push ax
        push dx
        div word [sectors_per_track]
        mov cl, dl
        inc cl
        xor dx, dx
        div word [heads]
        mov ch, al
        mov dh, dl
        mov dl, [boot_drive]
        mov di, READ_TRIES
.try:
        mov ax, 0201h
        int 13h
        jnc .done
        xor ax, ax
        int 13h
        dec di
        jnz .try
        stc
.done:
        pop dx
        pop ax
        ret

system_names    db "IO      SYS", "MSDOS   SYS"
message_non_system:
        db 13, 10, "Non-System disk or disk error", 13, 10
        db "Replace and strike any key when ready", 13, 10, 0
message_boot_failure:
        db 13, 10, "Disk Boot failure", 13, 10, 0

        times 1FDh - ($ - $$) db 0
boot_drive      db 0
        dw 0AA55h

#!/bin/bash
# Boots freshly formatted virtual diskettes in an emulated PC (qemu-system-i386) and reads the text
# screen (video memory at B8000h, saved through the QEMU monitor) for what the boot loader printed:
#   1. an empty 1.44M diskette: "Non-System disk or disk error" / "Replace and strike any key when
#      ready";
#      then, after a key, the loader restarts the boot (interrupt 19h) and says it again;
#   2. a 360K diskette (in a 1.2M drive) holding IO.SYS and MSDOS.SYS as its first two root
#      entries, IO.SYS being a small program larger than one sector: the loader must load it whole
#      at 0070:0000 and start it with the media byte in CH, the drive in DL and the first data
#      sector in BX, which it checks and reports;
#   3. the same diskette with 18 sectors per track in its parameter block: the root directory is
#      still found but IO.SYS cannot be loaded, so "Disk Boot failure";
#   4. the diskette parameter table the loader builds: a probe boot sector reports the BIOS's own
#      table over the serial port, then a 1.44M diskette whose IO.SYS reports the table interrupt
#      1Eh points at once the loader has run; the two must agree byte for byte except the two the
#      loader's override changes (sectors per track 12h at offset 4, head settle time 01h at 9).
# Usage: qemu_boot_test.sh PATH/TO/tarvolin-disk. Exits 77 (skipped) without qemu, nasm or mtools.
set -u
tool=$1
for program in qemu-system-i386 python3; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# screen_text: the text of the screen saved from video memory, one row a line.
screen_text() {
  python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
for row in range(25):
    print(bytes(data[row * 160 + col * 2] for col in range(80)).decode("cp437").rstrip())
' "$1"
}

# boot [--key] IMAGE EXPECTED...: boots IMAGE from drive A: and waits (up to 30 s) until every
# EXPECTED line is on the screen. With --key it then presses Enter and waits until the boot has
# started again and every EXPECTED line stands on the screen twice.
boot() {
  local key=0
  if [[ $1 == --key ]]; then
    key=1
    shift
  fi
  local image=$1
  shift
  local screen=$work/screen.bin text=$work/screen.txt found=0 times=1 pressed=0
  coproc QEMU { exec qemu-system-i386 -accel tcg -display none -monitor stdio -no-reboot -nic none \
    -drive "file=$image,if=floppy,format=raw" -boot a >/dev/null 2>&1; }
  for _ in $(seq 60); do
    sleep 0.5
    rm -f "$screen"
    echo "pmemsave 0xb8000 4000 \"$screen\"" >&"${QEMU[1]}"
    sleep 0.2
    [[ -s $screen ]] || continue
    screen_text "$screen" >"$text"
    found=1
    for line in "$@"; do
      (($(grep -cxF "$line" "$text") >= times)) || found=0
    done
    if ((found && key && !pressed)); then
      echo "sendkey ret" >&"${QEMU[1]}"
      pressed=1
      times=2
      found=0
      continue
    fi
    ((found)) && break
  done
  echo quit >&"${QEMU[1]}"
  wait "$QEMU_PID" 2>/dev/null
  local what="$*"
  ((key)) && what="$what, and again after a key"
  if ((found)); then
    echo "PASS: $(basename "$image") shows: $what"
  else
    echo "FAIL: $(basename "$image") did not show: $what"
    cat "$text" 2>/dev/null
    failures=$((failures + 1))
  fi
}

: >"$work/empty.img"
TARVOLIN_DRIVE_A=$work/empty.img "$tool" format A 1.44M || { echo "FAIL: format"; exit 1; }
boot --key "$work/empty.img" "Non-System disk or disk error" \
  "Replace and strike any key when ready"

if command -v nasm >/dev/null && command -v mcopy >/dev/null; then
  cat >"$work/io.asm" <<'ASM'
        bits 16
        org 0
        push cs
        pop ds
        mov si, wrong
        cmp ch, 0FDh            ; 360K media byte
        jne show
        cmp dl, 0
        jne show
        cmp bx, 12              ; 0-based first data sector of a 360K diskette
        jne show
        mov si, right
show:   lodsb
        test al, al
        jz halt
        mov ah, 0Eh
        mov bx, 7
        int 10h
        jmp show
halt:   hlt
        jmp halt
        times 1200 db 0         ; the messages lie in the file's third sector
right   db "IO.SYS loaded whole: media FDh, drive 0, data sector 12", 0
wrong   db "IO.SYS started with the wrong registers", 0
ASM
  nasm -f bin "$work/io.asm" -o "$work/IO.SYS"
  echo "not a real DOS" >"$work/MSDOS.SYS"
  : >"$work/system.img"
  TARVOLIN_DRIVE_A=$work/system.img TARVOLIN_DRIVE_A_TYPE=1.2M "$tool" format A 360K ||
    { echo "FAIL: format"; exit 1; }
  MTOOLS_SKIP_CHECK=1 mcopy -i "$work/system.img" "$work/IO.SYS" "$work/MSDOS.SYS" :: ||
    { echo "FAIL: mcopy"; exit 1; }
  boot "$work/system.img" "IO.SYS loaded whole: media FDh, drive 0, data sector 12"
  # Sectors per track (offset 18h) 18 on a 9-sector diskette: the root directory (logical sector
  # 5) still lies on track 0, the first data sector (12) no longer exists there.
  printf '\x12' | dd of="$work/system.img" bs=1 seek=24 conv=notrunc status=none
  boot --key "$work/system.img" "Disk Boot failure"

  # serial_report IMAGE OUT: boots IMAGE from drive A: until the program on it ends the machine
  # through the debug-exit port (at most 60 s), keeping what it wrote to the serial port in OUT.
  serial_report() {
    timeout 60 qemu-system-i386 -accel tcg -display none -monitor none -no-reboot -nic none \
      -serial "file:$2" -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
      -drive "file=$1,if=floppy,format=raw" -boot a >/dev/null 2>&1
    local status=$?
    ((status != 124)) || echo "FAIL: $(basename "$1") did not end within 60 s"
  }
  # Serial output, hex dumps and the exit through the debug port, shared by both programs.
  cat >"$work/report.inc" <<'ASM'
; Writes the character in AL to COM1.
putc:   push dx
        mov dx, 3F8h
        out dx, al
        pop dx
        ret
; Writes AL as two hex digits.
hex_byte:
        push ax
        shr al, 4
        call hex_digit
        pop ax
        and al, 0Fh
hex_digit:
        add al, '0'
        cmp al, '9'
        jbe putc
        add al, 7
        jmp putc
; Writes AX as four hex digits.
hex_word:
        push ax
        mov al, ah
        call hex_byte
        pop ax
        jmp hex_byte
; Writes the zero-terminated text at CS:SI.
text:   mov al, [cs:si]
        inc si
        test al, al
        jz .done
        call putc
        jmp text
.done:  ret
; Writes "TABLE" and the 11 bytes at DS:SI, then ends the machine.
table_and_exit:
        push si
        mov si, table_label
        call text
        pop si
        mov cx, 11
.byte:  mov al, ' '
        call putc
        lodsb
        call hex_byte
        loop .byte
        mov al, 10
        call putc
        mov al, 1
        out 0F4h, al
.halt:  hlt
        jmp .halt
table_label db "TABLE", 0
ASM
  # The BIOS's table, as interrupt 1Eh finds it before any boot code has changed it.
  cat >"$work/probe.asm" <<'ASM'
        bits 16
        org 7C00h
        xor ax, ax
        mov ss, ax
        mov sp, 7C00h
        mov ds, ax
        cld
        lds si, [1Eh * 4]
        jmp table_and_exit
%include "report.inc"
        times 510 - ($ - $$) db 0
        dw 0AA55h
ASM
  # IO.SYS: where interrupt 1Eh points after the loader ran, and the table there.
  cat >"$work/table.asm" <<'ASM'
        bits 16
        org 0
        cld
        mov si, vector_label
        call text
        xor ax, ax
        mov ds, ax
        mov ax, [1Eh * 4 + 2]
        call hex_word
        mov al, ':'
        call putc
        mov ax, [1Eh * 4]
        call hex_word
        mov al, 10
        call putc
        lds si, [1Eh * 4]
        jmp table_and_exit
%include "report.inc"
vector_label db "VECTOR ", 0
ASM
  (cd "$work" && nasm -f bin probe.asm -o probe.bin && nasm -f bin table.asm -o IO.SYS) ||
    { echo "FAIL: nasm"; exit 1; }
  dd if=/dev/zero of="$work/probe.img" bs=512 count=2880 status=none
  dd if="$work/probe.bin" of="$work/probe.img" conv=notrunc status=none
  : >"$work/table.img"
  TARVOLIN_DRIVE_A=$work/table.img "$tool" format A 1.44M || { echo "FAIL: format"; exit 1; }
  MTOOLS_SKIP_CHECK=1 mcopy -i "$work/table.img" "$work/IO.SYS" "$work/MSDOS.SYS" :: ||
    { echo "FAIL: mcopy"; exit 1; }
  serial_report "$work/probe.img" "$work/bios.txt"
  serial_report "$work/table.img" "$work/loader.txt"
  bios=$(sed -n 's/^TABLE //p' "$work/bios.txt")
  built=$(sed -n 's/^TABLE //p' "$work/loader.txt")
  # The BIOS table with the override's two nonzero bytes in place.
  read -ra want <<<"$bios"
  if ((${#want[@]} == 11)); then
    want[4]=12
    want[9]=01
  fi
  if grep -qx "VECTOR 0000:0522" "$work/loader.txt" && ((${#want[@]} == 11)) &&
    [[ $built == "${want[*]}" ]]; then
    echo "PASS: the loader's parameter table is the BIOS's ($bios) with its override ($built)"
  else
    echo "FAIL: parameter table: BIOS: ${bios:-nothing}; expected: ${want[*]}; after the loader:"
    cat "$work/loader.txt"
    failures=$((failures + 1))
  fi
else
  echo "SKIP: the IO.SYS tests need nasm and mtools"
fi

exit $((failures ? 1 : 0))

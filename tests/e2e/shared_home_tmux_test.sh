#!/usr/bin/env bash
# A home directory every user may write to, as a network home may be: another user plants symbolic
# links at the names the program's files might take, pointing at a file only root may write. Root
# then reads a diskette into a compressed image and leaves the program, which saves its settings.
# Nothing may be written through a planted link, and every file the program makes is whole; the
# link at the settings file is replaced by the settings, the others are left alone.
# Needs root (to act as the second user); skipped otherwise.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
if [[ $(id -u) != 0 ]] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "needs root, useradd and runuser"
  exit 77
fi

planter=tvplanter
made_user=0
if ! id "$planter" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$planter"
  made_user=1
fi
outside=$(mktemp -d)
chmod 0755 "$outside"
home="$outside/shared"
mkdir "$home"
chmod 0777 "$home"
trap 'cleanup; rm -rf "$outside"; if ((made_user)); then userdel "$planter"; fi' EXIT

victim="$outside/victim"
printf 'only root may write this\n' > "$victim"
chmod 0644 "$victim"
cp "$victim" "$outside/victim.orig"

mkfs.fat -C -n SAMPLE -F 12 "$home/DRIVEA.IMG" 1440 >/dev/null
# The second user's links: the settings file itself, and fixed temporary names a program might use
# for its settings, its archive rewrite and a new image, in both cases.
planted=(TARVOLIN.INI TARVOLIN.\$\$\$ TARVOLIN.TMP TARVOLIN.BAK .TARVOLIN.INI.TMP DISK1.!!! DISK1.\$\$\$ DISK1.TMP
         .DISK1.RIF.TMP .DISK1.ZIP.TMP tarvolin.\$\$\$ disk1.!!!)
for name in "${planted[@]}"; do
  runuser -u "$planter" -- ln -s "$victim" "$home/$name"
done
check "the links belong to the second user" \
  test "$(stat -c %U "$home/DISK1.!!!")" = "$planter"

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG"
wait_for "Version 1.14"
keys Escape
wait_for "Copy Disk To File"
keys d
wait_for "File To Create"
keys Tab Tab
keys -l "disk1"
keys Enter
wait_for "Insert a diskette and press Ok"
keys Enter
check "the read ends in the completion box" wait_for "The image file has been created successfully!"
keys Enter
wait_for "Copy Disk To File"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
check "orderly exit" test "$(wait_exit)" = 0

check "the planted links' target is untouched" cmp -s "$victim" "$outside/victim.orig"
check "the archive is a regular file" test -f "$home/DISK1.ZIP" -a ! -L "$home/DISK1.ZIP"
check "the archive holds the diskette" bash -c "cd '$home' && unzip -p DISK1.ZIP | cmp -s - DRIVEA.IMG"
check "the archive belongs to root" test "$(stat -c %U "$home/DISK1.ZIP")" = root
check "the link at the settings file is replaced by a regular file" test -f "$home/TARVOLIN.INI" -a ! -L "$home/TARVOLIN.INI"
check "the settings file was saved" grep -q "DefaultDrive=A" "$home/TARVOLIN.INI"
for name in "${planted[@]:1}"; do
  if [[ ! -L "$home/$name" ]] || [[ $(readlink "$home/$name") != "$victim" ]]; then
    check "the link at $name is left as planted" false
  fi
done
finish

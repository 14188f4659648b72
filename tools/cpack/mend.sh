#!/bin/sh
# Mends the packages cpack made, before it copies them out:
# - each member of a package's ar archive carries the mode its file had under the packager's
#   umask: it is set to rw-r--r--, as dpkg-deb writes it;
# - the -dbgsym packages' md5sums list their files by the path cpack staged them under, their
#   folders and files have the umask's permissions, and they have no documents: as debhelper's,
#   each one's /usr/share/doc/PACKAGE is a link to that of the package whose symbols it holds.
#   dpkg-deb packs them again with the file times clamped to SOURCE_DATE_EPOCH, in sorted
#   order, owned by root.
#   mend.sh PACKAGE...
set -eu
for package in "$@"; do
  case $package in *-dbgsym_*.ddeb) ;; *)
    # ar: an 8-byte magic, then per member a 60-byte header (the mode at 40, the size at 48)
    # and the data, padded to an even length.
    at=8 total=$(stat -c %s "$package")
    while [ "$at" -lt "$total" ]; do
      size=$(dd if="$package" bs=1 skip=$((at + 48)) count=10 2>/dev/null | tr -d ' ')
      printf '100644  ' | dd of="$package" bs=1 seek=$((at + 40)) conv=notrunc 2>/dev/null
      at=$((at + 60 + size + size % 2))
    done
    continue ;;
  esac
  dir=$(mktemp -d)
  dpkg-deb -R "$package" "$dir/root"
  name=$(dpkg-deb -f "$package" Package)
  mkdir -p "$dir/root/usr/share/doc"
  ln -s "${name%-dbgsym}" "$dir/root/usr/share/doc/$name"
  (cd "$dir/root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$dir/root/DEBIAN/md5sums"
  chmod 644 "$dir/root/DEBIAN/md5sums"
  find "$dir/root" -type d -exec chmod 755 {} +
  find "$dir/root/usr" -type f -exec chmod 644 {} +
  find "$dir/root" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$dir/root" "$package" >/dev/null
  rm -rf "$dir"
done

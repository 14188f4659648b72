#!/bin/sh
# Mends the -dbgsym packages cpack made: their md5sums list the files by the path cpack staged
# them under, and they have no documents. As debhelper's, each one's /usr/share/doc/PACKAGE is a
# link to that of the package whose symbols it holds. dpkg-deb packs them again with the file
# times clamped to SOURCE_DATE_EPOCH, in sorted order, owned by root.
#   dbgsym.sh DDEB...
set -eu
for ddeb in "$@"; do
  dir=$(mktemp -d)
  dpkg-deb -R "$ddeb" "$dir/root"
  package=$(dpkg-deb -f "$ddeb" Package)
  mkdir -p "$dir/root/usr/share/doc"
  ln -s "${package%-dbgsym}" "$dir/root/usr/share/doc/$package"
  (cd "$dir/root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$dir/root/DEBIAN/md5sums"
  chmod 644 "$dir/root/DEBIAN/md5sums"
  find "$dir/root" -type d -exec chmod 755 {} +
  find "$dir/root" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$dir/root" "$ddeb" >/dev/null
  rm -rf "$dir"
done

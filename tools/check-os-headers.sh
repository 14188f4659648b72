#!/usr/bin/env bash
# Only the host seam (src/os/) includes an operating system's headers: everything else builds
# alike for Linux, Windows and the browser. Names each include found elsewhere; status 1 then.
set -euo pipefail
cd "$(dirname "$0")/.."
headers='unistd|fcntl|sys/[a-z_/]+|dirent|termios|signal|poll|spawn|dlfcn|pwd|grp|glob|fnmatch|syslog|pthread|sched|netdb|netinet/[a-z_]+|arpa/[a-z_]+|windows|winbase|winuser|wincon|winsock2?|ws2tcpip|shlobj|shellapi|io|direct|process|conio|mmsystem|tlhelp32'
found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)\.h>" src --include='*.cpp' --include='*.h' --include='*.inc' |
        grep -v '^src/os/' || true)
if [ -n "$found" ]; then
  echo "operating-system headers outside src/os/ (move the calls behind the seam):" >&2
  echo "$found" >&2
  exit 1
fi
echo "no operating-system header outside src/os/"

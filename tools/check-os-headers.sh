#!/usr/bin/env bash
# Only the host seam (src/os/) includes an operating system's headers: everything else builds
# alike for Linux, Windows and the browser. Outside src/os/ a file includes the C++ standard
# library's headers, the project's own ("..."), and the one library of its folder below; any
# other <header> is named, and the status is 1. An allowlist, so that a header nobody thought of
# (<Windows.h>, <linux/fs.h>, <mntent.h>, <getopt.h>) is caught as well. The environment, too,
# is read only by the host (once, into the settings) and the seam: no getenv or setenv elsewhere.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

standard='algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype deque exception execution filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version'

# The optional libraries, each in the folder of the part that uses it.
library_allowed() {
  case "$1:$2" in
    src/frontend/sdl:SDL.h | src/frontend/sdl:png.h) return 0 ;;
    src/frontend/web:emscripten.h) return 0 ;;
    src/machine/screen:png.h) return 0 ;;
  esac
  return 1
}

declare -A is_standard
for h in $standard; do is_standard[$h]=1; done

found=
while IFS=: read -r file line text; do
  header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>.*/\1/' <<<"$text")
  [ -n "${is_standard[$header]:-}" ] && continue
  library_allowed "$(dirname "$file")" "$header" && continue
  found+="$file:$line: <$header>"$'\n'
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' src --include='*.cpp' --include='*.h' --include='*.inc' |
         grep -v '^src/os/' || true)

environment=$(grep -rnE '\b(getenv|secure_getenv|setenv|unsetenv|putenv|clearenv|_wgetenv|_wputenv|_wputenv_s|environ)\b' \
               src --include='*.cpp' --include='*.h' --include='*.inc' | grep -vE '^src/(os|host)/' || true)

if [ -n "$found" ]; then
  echo "headers outside src/os/ that are neither the C++ standard library's nor the project's" >&2
  echo "(move the calls behind the seam):" >&2
  printf '%s' "$found" >&2
fi
if [ -n "$environment" ]; then
  echo "the environment read or set below src/host/ and src/os/ (take it from the settings):" >&2
  echo "$environment" >&2
fi
[ -z "$found" ] && [ -z "$environment" ] || exit 1
echo "no operating-system header outside src/os/, no environment below src/host/"

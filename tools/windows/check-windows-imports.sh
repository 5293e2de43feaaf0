#!/bin/sh
# Checks that Windows programs need no DLLs beside them: every DLL that they
# import must be one that comes with Windows itself.
#
#   tools/windows/check-windows-imports.sh PROGRAM.exe...
set -eu

objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$imports" ]; then
    echo "$program: no import table found" >&2
    status=1
    continue
  fi
  missing=0
  for dll in $imports; do
    case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | \
        advapi32.dll | user32.dll | ntdll.dll | shell32.dll | ws2_32.dll) ;;
      *)
        echo "$program: needs $dll, which does not come with Windows" >&2
        missing=1
        ;;
    esac
  done
  if [ "$missing" -eq 0 ]; then
    echo "$program: imports only $(echo $imports)"
  else
    status=1
  fi
done
exit $status

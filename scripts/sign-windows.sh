#!/usr/bin/env bash
# Signs Windows program files in place (Authenticode, SHA-256) with osslsigncode and the
# certificate and private key of a PKCS#12 file. Called by the packaging step and by makensis
# for the uninstaller and the installer.
# The password comes from the file named by ORVO_SIGN_PASSWORD_FILE or, failing that, from the
# environment variable ORVO_SIGN_PASSWORD; it reaches osslsigncode through a pipe, never on a
# command line, and is never printed.
# Usage: sign-windows.sh PKCS12 FILE...
set -euo pipefail
pkcs12=$1
shift
password() {
    if [[ -n ${ORVO_SIGN_PASSWORD_FILE:-} ]]; then
        cat -- "$ORVO_SIGN_PASSWORD_FILE"
    else
        printf '%s' "${ORVO_SIGN_PASSWORD:-}"
    fi
}
for file in "$@"; do
    signed=$file.signed
    osslsigncode sign -pkcs12 "$pkcs12" -readpass <(password) -h sha256 \
        -n "오르보 로컬 주문 서버" -in "$file" -out "$signed" >/dev/null
    mv -f -- "$signed" "$file"
done

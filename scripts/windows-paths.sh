# Where the Windows build's cross-built libraries live, outside the clone. Sourced by the
# Windows scripts; ORVO_WINDOWS_CACHE moves the cache elsewhere.
orvo_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/+.*//')
orvo_windows_cache=${ORVO_WINDOWS_CACHE:-/var/cache/orvo-windows}
orvo_windows_qt=$orvo_windows_cache/qt-$orvo_qt_version-mingw-w64
orvo_windows_deps=$orvo_windows_cache/deps-mingw-w64

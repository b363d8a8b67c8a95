# Runs the cross-built Windows programs under Wine: CTest starts every test through
# wine-run.sh (CMAKE_CROSSCOMPILING_EMULATOR), which finds Qt's and the compiler's DLLs and
# Qt's plug-ins in place, without a deployed package.
set(ORVO_WINE_PREFIX "${PROJECT_BINARY_DIR}/wineprefix" CACHE PATH
    "The Wine prefix the tests run in; scripts/build-windows.sh makes it anew for each run")

get_filename_component(orvo_qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE orvo_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
    OUTPUT_VARIABLE orvo_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(orvo_compiler_runtime_dir "${orvo_libstdcxx}" DIRECTORY)
get_filename_component(orvo_winpthread_dir "${orvo_winpthread}" DIRECTORY)
set(ORVO_WINDOWS_RUNTIME_DLLS
    "${orvo_libstdcxx}"
    "${orvo_compiler_runtime_dir}/libgcc_s_seh-1.dll"
    "${orvo_winpthread}")
set(ORVO_QT_PREFIX "${orvo_qt_prefix}")

# Wine sees the Linux file system as drive Z:.
function(orvo_windows_path out path)
    string(REPLACE "/" "\\\\" windows "Z:${path}")
    set(${out} "${windows}" PARENT_SCOPE)
endfunction()
orvo_windows_path(ORVO_WINE_DLL_PATH_QT "${orvo_qt_prefix}/bin")
orvo_windows_path(ORVO_WINE_DLL_PATH_RUNTIME "${orvo_compiler_runtime_dir}")
orvo_windows_path(ORVO_WINE_DLL_PATH_PTHREAD "${orvo_winpthread_dir}")
orvo_windows_path(ORVO_WINE_QT_PLUGINS "${orvo_qt_prefix}/plugins")
configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)

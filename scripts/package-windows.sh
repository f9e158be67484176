#!/usr/bin/env bash
# Packs the Windows program of a cross build (scripts/cross-build-program.sh) into
# <build>/tavno-automation-<version>-win64.zip: a folder to unzip anywhere and start from, with
# the program, the Qt and other libraries it loads, the MinGW runtime, Qt's Windows platform and
# style plugins, Qt's Korean translations and the technicians' guide. Prints the zip's path.
#     scripts/package-windows.sh BUILD_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
prefix=$(scripts/build-windows-deps.sh --prefix)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=tavno-automation-$version-win64
stage=$build/package/$name
zip=$build/$name.zip

rm -rf "$stage" "$zip"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
cp "$build/tavno-automation.exe" "$stage/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network libexpat-1 libzip libxlsxwriter zlib1 \
    libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
    cp "$prefix/bin/$dll.dll" "$stage/"
done
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Translations are the same files on every platform.
cp /usr/share/qt6/translations/qtbase_ko.qm "$stage/translations/"
# Without it Qt would look for its plugins and translations one folder up, where its libraries
# would lie in an installed Qt.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$stage/qt.conf"
mkdir -p "$stage/guide"
cp -r docs/guide/guide-ko.md docs/guide/images "$stage/guide/"
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

(cd "$build/package" && /usr/bin/python3 -m zipfile -c "$zip" "$name")
echo "$zip"

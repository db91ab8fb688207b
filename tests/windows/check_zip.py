#!/usr/bin/env python3
"""Makes the zip of a Windows build with cpack and checks its contents.

    check_zip.py BUILD_DIR RUVO_EXE HELP_SOURCE_DIR win32|win64

The zip holds one folder named after the package and version,
ruvo-<version>-win32 or -win64, with ruvo.exe (the build's, byte for byte),
the licence as LICENSE.txt and help/ with every page and picture of the
help, and nothing else. The installer beside it, ruvo-<version>-win32.msi
or -win64.msi, installs the same files and the icon of its shortcut and its
Apps and Features entry, ruvo.ico (packaging/windows/ruvo.ico).
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile


def installer_problems(installer, zip_path, folder, icon):
    """The installer's files (its File table: the long name after the short
    one, the size) against the zip's and the icon."""
    table = subprocess.run(["msiinfo", "export", str(installer), "File"], capture_output=True, text=True)
    if table.returncode != 0:
        return [f"msiinfo cannot read {installer.name}: {table.stderr.strip()}"]
    rows = [line.split("\t") for line in table.stdout.splitlines()[3:] if line.strip()]
    held = sorted((row[2].split("|")[-1], int(row[3])) for row in rows)
    with zipfile.ZipFile(zip_path) as archive:
        wanted = sorted((info.filename.rsplit("/", 1)[1], info.file_size) for info in archive.infolist()
                        if not info.filename.endswith("/") and info.filename.startswith(folder + "/"))
    wanted = sorted(wanted + [("ruvo.ico", icon.stat().st_size)])
    return [] if held == wanted else [f"{installer.name} installs {held}, the zip holds {wanted}"]


def main(build, exe, help_source, system):
    build, exe, help_source = pathlib.Path(build), pathlib.Path(exe), pathlib.Path(help_source)
    licence = help_source.parent / "LICENSE"
    cache = (build / "CMakeCache.txt").read_text()
    version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.M).group(1)
    problems = []
    with tempfile.TemporaryDirectory(prefix="ruvo-zip-") as out:
        made = subprocess.run(
            ["cpack", "--config", str(build / "CPackConfig.cmake"), "-G", "ZIP", "-B", out],
            capture_output=True, text=True)
        if made.returncode != 0:
            print(made.stdout, made.stderr)
            return "cpack could not make the zip"
        zips = list(pathlib.Path(out).glob("*.zip"))
        folder = f"ruvo-{version}-{system}"
        if [z.name for z in zips] != [folder + ".zip"]:
            return f"cpack made {[z.name for z in zips]}, expected {folder}.zip"
        installer = pathlib.Path(out) / (folder + ".msi")
        if not installer.is_file():
            problems.append(f"cpack made no {installer.name} beside the zip")
        else:
            icon = help_source.parent / "packaging" / "windows" / "ruvo.ico"
            problems += installer_problems(installer, zips[0], folder, icon)
        with zipfile.ZipFile(zips[0]) as archive:
            names = sorted(n for n in archive.namelist() if not n.endswith("/"))
            print(f"{zips[0].name}:", ", ".join(names))
            wanted = sorted([f"{folder}/ruvo.exe", f"{folder}/LICENSE.txt"] + [
                f"{folder}/help/{p.name}" for p in help_source.iterdir()
                if p.suffix in (".html", ".png")])
            if names != wanted:
                problems.append(f"the zip holds {names}, expected {wanted}")
            if f"{folder}/ruvo.exe" in names and archive.read(f"{folder}/ruvo.exe") != exe.read_bytes():
                problems.append("the zip's ruvo.exe is not the build's")
            if f"{folder}/LICENSE.txt" in names and archive.read(f"{folder}/LICENSE.txt") != licence.read_bytes():
                problems.append("the zip's LICENSE.txt is not LICENSE")
            for name in names:
                if name.startswith(f"{folder}/help/"):
                    source = help_source / name.rsplit("/", 1)[1]
                    if archive.read(name) != source.read_bytes():
                        problems.append(f"{name} differs from help/{source.name}")
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

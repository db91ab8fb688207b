#!/usr/bin/env python3
"""Checks a built ruvo.exe: a GUI executable for the expected machine that
imports system DLLs only, with every resource the program loads in it.

Usage: check_exe.py RUVO_EXE {i386|x86_64}

Reads the PE file itself (headers, import table, resource tree) so that it
needs nothing beyond Python. Prints the resource listing, then one line per
problem; the exit code is 1 when there was any.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_BITMAP, RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 3, 4, 5, 6, 14, 16, 24
TYPE_NAMES = {RT_BITMAP: "bitmap", RT_ICON: "icon", RT_MENU: "menu", RT_DIALOG: "dialog", RT_STRING: "string table",
              RT_GROUP_ICON: "icon group", RT_VERSION: "version", RT_MANIFEST: "manifest"}
# What the manifest must say: the versions of Windows it was made for
# (Vista, 7, 8, 8.1, 10 and 11), and the settings the loader reads.
SUPPORTED_OS = {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
ASM_V1, ASM_V3 = "urn:schemas-microsoft-com:asm.v1", "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005, SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings", \
    "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SETTINGS_2017 = "http://schemas.microsoft.com/SMI/2017/WindowsSettings"
GERMAN, ENGLISH = 1031, 1033
MACHINES = {"i386": (0x014C, 0x10B, "PE32"), "x86_64": (0x8664, 0x20B, "PE32+")}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "msvcrt.dll",
               "oleacc.dll", "oleaut32.dll"}


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            entry = optional + optional_size + 40 * i
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, entry + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def c_string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        """{DLL name: [function names]}; functions imported by ordinal are left out."""
        rva, size = self.directories[1]
        found = {}
        wide = self.magic == 0x20B
        entry_format, entry_size, by_ordinal = ("<Q", 8, 1 << 63) if wide else ("<I", 4, 1 << 31)
        at = self.offset(rva) if size else None
        while at is not None:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                break
            functions = []
            thunk = self.offset(descriptor[0] or descriptor[4])
            while True:
                (entry,) = struct.unpack_from(entry_format, self.data, thunk)
                if not entry:
                    break
                if not entry & by_ordinal:
                    functions.append(self.c_string((entry & 0x7FFFFFFF) + 2))
                thunk += entry_size
            found[self.c_string(descriptor[3])] = functions
            at += 20
        return found

    def resources(self):
        """{(type, name, language): bytes}; names are ints or upper-case strings."""
        rva, size = self.directories[2]
        found = {}
        if not size:
            return found
        base = self.offset(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        for kind, types in entries(0):
            for name, names in entries(types & 0x7FFFFFFF):
                for language, leaf in entries(names & 0x7FFFFFFF):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    at = self.offset(data_rva)
                    found[(kind, name, language)] = self.data[at:at + data_size]
        return found


def utf16z(data, at):
    """The zero-terminated UTF-16 string at `at`, and the offset after it."""
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def menu_items(data):
    """A MENU template as nested lists: (text, id) for commands, (text, [items]) for pop-ups."""
    version, header = struct.unpack_from("<HH", data, 0)
    if version != 0:
        raise ValueError(f"menu template version {version}, expected a plain MENU")

    def items(at):
        result = []
        while True:
            flags = struct.unpack_from("<H", data, at)[0]
            at += 2
            if flags & 0x10:
                text, at = utf16z(data, at)
                children, at = items(at)
                result.append((text, children))
            else:
                command = struct.unpack_from("<H", data, at)[0]
                text, at = utf16z(data, at + 2)
                result.append((text, command))
            if flags & 0x80:
                return result, at

    return items(4 + header)[0]


def string_table(data, block):
    """The sixteen strings of one string-table block, by id."""
    strings, at = {}, 0
    for i in range(16):
        length = struct.unpack_from("<H", data, at)[0]
        strings[(block - 1) * 16 + i] = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        at += 2 + 2 * length
    return strings


def version_tree(data, at=0):
    """One node of a version resource: (key, value, children, end)."""
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key, at = utf16z(data, at + 6)
    at = (at + 3) & ~3
    if text:
        value = data[at:at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        at += 2 * value_length
    else:
        value = data[at:at + value_length]
        at += value_length
    children = []
    at = (at + 3) & ~3
    while at < end:
        child = version_tree(data, at)
        children.append(child)
        at = (child[3] + 3) & ~3
    return key, value, children, end


def manifest_problems(data):
    """What is wrong with the application manifest's XML."""
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return [f"manifest: not well-formed XML ({error})"]
    problems = []
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        problems.append(f"manifest: root {root.tag} is not an assembly of manifest version 1.0")

    def texts(path):
        return [(element.text or "").strip().lower() for element in root.iterfind(path)]

    levels = [element.get("level") for element in root.iterfind(
        f".//{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/{{{ASM_V3}}}requestedPrivileges/"
        f"{{{ASM_V3}}}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append(f"manifest: execution levels {levels}, expected asInvoker")
    systems = {element.get("Id") for element in root.iterfind(
        f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/{{{COMPATIBILITY}}}supportedOS")}
    if systems != SUPPORTED_OS:
        problems.append(f"manifest: supported systems {sorted(systems)}, expected {sorted(SUPPORTED_OS)}")
    settings = f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings/"
    if texts(settings + f"{{{SETTINGS_2017}}}gdiScaling") != ["true"]:
        problems.append("manifest: GDI scaling is not on")
    # GDI scaling applies only to programs that do not scale themselves.
    if any(text not in ("", "false") for text in texts(settings + f"{{{SETTINGS_2005}}}dpiAware")) or \
            texts(settings + f"{{{SETTINGS_2016}}}dpiAwareness"):
        problems.append("manifest: declares the program aware of screen density")
    return problems


def check(path, architecture):
    problems = []
    pe = PeFile(open(path, "rb").read())

    machine, magic, label = MACHINES[architecture]
    if pe.machine != machine or pe.magic != magic:
        problems.append(f"machine {pe.machine:#06x}, magic {pe.magic:#x}: not a {label} executable for {architecture}")
    if pe.subsystem != 2:
        problems.append(f"subsystem {pe.subsystem}, expected 2 (Windows GUI)")

    imported = {name.lower(): functions for name, functions in pe.imports().items()}
    imports = set(imported)
    print("imports:", ", ".join(sorted(imports)))
    # Help goes through the program's own WinHelpA, which opens the HTML help
    # in the browser, not through the system's.
    if "WinHelpA" in imported.get("user32.dll", []):
        problems.append("imports WinHelpA from user32.dll instead of linking its own")
    if "ShellExecuteW" not in imported.get("shell32.dll", []):
        problems.append("does not import ShellExecuteW, with which the help opens in the browser")
    if imports - SYSTEM_DLLS:
        problems.append(f"imports DLLs that are not part of Windows: {sorted(imports - SYSTEM_DLLS)}")
    for needed in ("user32.dll", "gdi32.dll", "advapi32.dll"):
        if needed not in imports:
            problems.append(f"does not import {needed}")
    # The board speaks to Windows' screen readers through Active Accessibility.
    if "LresultFromObject" not in imported.get("oleacc.dll", []):
        problems.append("does not import LresultFromObject, with which the board answers screen readers")
    if "NotifyWinEvent" not in imported.get("user32.dll", []):
        problems.append("does not import NotifyWinEvent, with which screen readers hear of changes")

    resources = pe.resources()
    for kind, name, language in sorted(resources, key=str):
        size = len(resources[(kind, name, language)])
        print(f"  {TYPE_NAMES.get(kind, kind):12} {name!s:8} language {language:5} {size:6} bytes")

    def resource(kind, name, language):
        data = resources.get((kind, name, language))
        if data is None:
            problems.append(f"no {TYPE_NAMES[kind]} {name} in language {language}")
        return data

    menus = {
        ENGLISH: ["&Game", "&?"], GERMAN: ["&Spiel", "&Hilfe"]}
    solution = {ENGLISH: "Solution &1", GERMAN: "Lösung &1"}
    commands = {101, 102, 103, 104, 106, 107, 108, 109, 110}
    for language, popups in menus.items():
        data = resource(RT_MENU, 100, language)
        if data is None:
            continue
        tree = menu_items(data)
        if [text for text, _ in tree] != popups:
            problems.append(f"menu 100/{language}: pop-ups {[text for text, _ in tree]}, expected {popups}")
        items = [item for _, children in tree if isinstance(children, list) for item in children]
        found = {command: text for text, command in items if command}
        if set(found) != commands:
            problems.append(f"menu 100/{language}: commands {sorted(found)}, expected {sorted(commands)}")
        if found.get(109) != solution[language]:
            problems.append(f"menu 100/{language}: command 109 reads {found.get(109)!r}")

    texts = {
        ENGLISH: {2: "Do you want to save the current placement?",
                  3: "No mouse found. You need a mouse for this game.",
                  4: "Congratulations, you did it!!!"},
        GERMAN: {2: "Soll die jetzige Stellung abgespeichert werden?",
                 3: "Maus nicht gefunden! Für diese Programm ist eine Maus unbedingt erforderlich",
                 4: "Sie haben die Lösung gefunden, Gratulation!!!"}}
    for language, expected in texts.items():
        data = resource(RT_STRING, 1, language)
        if data is not None:
            strings = string_table(data, 1)
            for number, text in expected.items():
                if strings[number] != text:
                    problems.append(f"string {number}/{language} reads {strings[number]!r}")

    about = [data for (kind, name, _), data in resources.items() if (kind, name) == (RT_DIALOG, "ABOUT")]
    if not about:
        problems.append("no dialog ABOUT")
    for data in about:
        extended = struct.unpack_from("<H", data, 2)[0] == 0xFFFF
        count, _, _, width, height = struct.unpack_from("<Hhhhh", data, 16 if extended else 8)
        if (count, width, height) != (5, 139, 109):
            problems.append(f"dialog ABOUT: {count} controls, {width} x {height} units, expected 5, 139 x 109")

    bitmaps = [data for (kind, name, _), data in resources.items() if (kind, name) == (RT_BITMAP, 300)]
    if not bitmaps:
        problems.append("no bitmap 300")
    for data in bitmaps:
        _, width, height, _, bits = struct.unpack_from("<IiiHH", data, 0)
        if (width, abs(height), bits) != (150, 150, 1):
            problems.append(f"bitmap 300 is {width} x {height} with {bits} bits per pixel, expected 150 x 150 x 1")

    groups = [data for (kind, name, _), data in resources.items() if (kind, name) == (RT_GROUP_ICON, 200)]
    if not groups:
        problems.append("no icon group 200")
    icons = {name: data for (kind, name, _), data in resources.items() if kind == RT_ICON}
    for data in groups:
        count = struct.unpack_from("<H", data, 4)[0]
        images = []
        for i in range(count):
            image = struct.unpack_from("<H", data, 6 + 14 * i + 12)[0]
            if image not in icons:
                problems.append(f"icon group 200 names icon image {image}, which is missing")
                continue
            _, width, _, _, bits = struct.unpack_from("<IiiHH", icons[image], 0)
            images.append((width, bits))
        if sorted(images) != [(16, 4), (32, 1), (32, 4)]:
            problems.append(f"icon group 200 holds (width, bits) {sorted(images)}, expected 32x32x4, 16x16x4, 32x32x1")

    manifests = [(name, data) for (kind, name, _), data in resources.items() if kind == RT_MANIFEST]
    if [name for name, _ in manifests] != [1]:
        problems.append(f"manifests {[name for name, _ in manifests]}, expected one, number 1")
    for _, data in manifests:
        problems += manifest_problems(data)

    for language in (GERMAN, ENGLISH):
        data = resource(RT_VERSION, 1, language)
        if data is None:
            continue
        key, fixed, children, _ = version_tree(data)
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
        if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
            problems.append(f"version/{language}: not a version resource")
            continue
        if (file_ms, file_ls, product_ms, product_ls) != (0x10000, 0, 0x10000, 0):
            problems.append(f"version/{language}: file or product version is not 1.0.0.0")
        tables = {table: dict((k, v) for k, v, _, _ in entries)
                  for name, _, blocks, _ in children if name == "StringFileInfo"
                  for table, _, entries, _ in blocks}
        for table, version in (("040704b0", "1, 0, 0, 1"), ("040904e4", "1.02")):
            if table not in tables:
                problems.append(f"version/{language}: no string table {table}")
            elif tables[table].get("FileVersion") != version:
                problems.append(f"version/{language}: {table} FileVersion is {tables[table].get('FileVersion')!r}")

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in MACHINES:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1], sys.argv[2]))

#!/usr/bin/env python3
"""Checks that every folder under src/ includes only its own headers and those of the layers it
builds on, each written with its layer path. Prints each offending include; exits 1 if any."""
import pathlib
import re
import sys

# What each folder may include besides itself; mirrors the libraries' links in CMake.
ALLOWED = {
    'platform': set(),
    'platform/ui': {'platform'},
    'aviwriter': {'platform'},
    'imaging': {'platform'},
    'media': {'platform'},
    'pipeline': {'platform', 'imaging', 'media'},
    'download': {'platform'},
    'download/ui': {'platform', 'download'},
    'unpacker': {'platform'},
    'windowautomation': {'platform'},
    'mainwindow': {'platform', 'platform/ui', 'imaging', 'media', 'pipeline', 'download',
                   'download/ui'},
    'worker': {'platform', 'imaging', 'media', 'pipeline'},
    'updater': {'platform', 'platform/ui', 'download', 'windowautomation'},
    'jpgavi': {'platform', 'aviwriter'},
    'configtool': {'platform'},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(relative):
    """The most specific layer that relative (a path below src/) belongs to."""
    matches = [layer for layer in ALLOWED if relative == layer or relative.startswith(layer + '/')]
    return max(matches, key=len) if matches else None


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / 'src'
    faults = []
    for path in sorted(src.rglob('*')):
        if path.suffix not in ('.h', '.cpp'):
            continue
        own = layer_of(path.relative_to(src).parent.as_posix())
        for included in INCLUDE.findall(path.read_text(encoding='utf-8')):
            if '/' not in included:
                # Plain names: the file's own header and the headers Qt's tools generate.
                if (path.parent / included).exists() and included != path.stem + '.h':
                    faults.append(f'{path}: "{included}" needs its layer path')
                continue
            target = layer_of(included)
            if target is None or not (src / included).exists():
                faults.append(f'{path}: "{included}" is not a header of src/')
            elif target != own and target not in ALLOWED[own]:
                faults.append(f'{path}: {own} must not include "{included}" ({target})')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())

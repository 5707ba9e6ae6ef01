#!/usr/bin/env python3
"""Checks the layering of Sources/ and resampler/ by their #include lines, then runs the include-loop check.

Each layer includes only itself and the layers below it; the standard library is open to all, system
headers (POSIX, X11, <cerrno>) only to Sources/Platform/ and X11 only to its ...X11.cpp files.
Every broken rule is printed as file:line: rule. Usage: check-layering.py [tree]
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The layers by their folder, each with the layers (folders) it may include besides itself.
LAYERS = {
    # The parameter link library, the one layer across two folders (listed before Other so its
    # files are found here): the parameter interface derives from the parameters' undo history and
    # the audio interface from the parameter interface.
    "Sources/Other/ParamInterface": ("Platform", "Core", "Other", "Audio"),
    "Sources/Audio/CAudioInterface": ("Platform", "Core", "Other", "Audio"),
    "Sources/Audio/CAudioViz": ("Platform", "Core", "Other", "Audio"),
    "Sources/Platform": (),
    "Sources/Core": ("Platform",),
    "Sources/Other": ("Platform", "Core"),
    "Sources/Audio": ("Platform", "Core"),
    "Sources/UI": ("Platform", "Core", "Other", "Audio"),
    "Sources/Apps": ("Platform", "Core", "Other", "Audio", "UI", "Apps", "resampler"),
    "resampler": (),
}

# Libraries outside the standard one that a layer links, by the headers it may include.
LIBRARY_HEADERS = {
    "Sources/Core": {"zlib.h", "lz4.h", "lz4hc.h"},
    "resampler": {"fftw3.h", "immintrin.h", "xmmintrin.h"},
    # The compiler's vector intrinsics, for the two-form pixel kernels.
    "Sources/Other": {"immintrin.h"},
    "Sources/UI": {"immintrin.h"},
}

STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution
filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())
# Standard, but its only use is reading errno, which the platform layer turns into an error.
PLATFORM_ONLY_STANDARD = {"cerrno"}


# Layers named by a file-name prefix rather than a folder.
FILE_PREFIX_LAYERS = {"Sources/Audio/CAudioInterface", "Sources/Audio/CAudioViz"}


# The parameter link's files, by their include path, and the layers that may include them.
PARAM_LINK_PREFIXES = ("Other/ParamInterface/", "Audio/CAudioInterface", "Audio/CAudioViz")
PARAM_LINK_USERS = {"Sources/Other/ParamInterface", "Sources/Audio/CAudioInterface", "Sources/Audio/CAudioViz",
                    "Sources/UI", "Sources/Apps"}


def is_param_link(included):
    return included.startswith(PARAM_LINK_PREFIXES)


def layer_of(path):
    for folder in LAYERS:
        if path == folder or path.startswith(folder + "/") or (folder in FILE_PREFIX_LAYERS and path.startswith(folder)):
            return folder
    return None


def target_layer(included):
    """The layer folder an include of ours names ("Core/Objects/CObject.h" -> Sources/Core)."""
    first = included.split("/", 1)[0]
    if first == "resampler":
        return "resampler"
    folder = "Sources/" + first
    return folder if folder in LAYERS else None


def check_file(tree, path, layer):
    problems = []
    name = os.path.basename(path)
    allowed = {layer.split("/")[-1]} | set(LAYERS[layer])
    with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, included = m.groups()
            where = f"{path}:{number}"
            if kind == '"':
                target = target_layer(included)
                if target is None:
                    problems.append(f'{where}: "{included}" is not written from a layer folder (Core/..., resampler/...)')
                elif target.split("/")[-1] not in allowed:
                    problems.append(f'{where}: {layer} may not include "{included}" ({target} is not below it)')
                elif is_param_link(included) and layer not in PARAM_LINK_USERS:
                    problems.append(f'{where}: {layer} may not include "{included}" (the parameter link lies above it)')
                continue
            if included in STANDARD_HEADERS:
                continue
            if included in PLATFORM_ONLY_STANDARD:
                if layer != "Sources/Platform":
                    problems.append(f"{where}: <{included}> only in Sources/Platform/ (errno becomes an error there)")
                continue
            if included in LIBRARY_HEADERS.get(layer, ()):
                continue
            if included.startswith("X11/"):
                if layer != "Sources/Platform" or not name.endswith("X11.cpp"):
                    problems.append(f"{where}: X11 header <{included}> only in Sources/Platform/...X11.cpp files")
                continue
            if layer != "Sources/Platform":
                problems.append(f"{where}: system header <{included}> only in Sources/Platform/")
    return problems


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = []
    checked = 0
    for root in ("Sources", "resampler"):
        for folder, _, files in os.walk(os.path.join(tree, root)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), tree)
                layer = layer_of(path)
                if layer is None:
                    problems.append(f"{path}: lies in no layer folder")
                    continue
                problems += check_file(tree, path, layer)
                checked += 1
    for problem in sorted(problems):
        print(problem)
    print(f"{checked} files, {len(problems)} layering problems")
    loops = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "check-include-cycles.py"), tree])
    return 1 if problems or loops.returncode else 0


if __name__ == "__main__":
    sys.exit(main())

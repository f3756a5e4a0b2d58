#!/usr/bin/env python3
"""Plants step records over folders of RAW files, outputs and a home folder,
has the program recover from each, and checks that nothing but the step's own
files changed.

    steprecord_hostile.py PROGRAM SCRATCH

PROGRAM is the test program; run with --gtest_filter=StepRecordChild.* and
TESS_STEP_RECOVER_LIST naming a file of lines "WORK<TAB>TOLD", it recovers
from the record in each working folder WORK, from the folder above it, and
writes what the user would be told to TOLD. SCRATCH is an empty folder.

The record's format and the rules are written out here again, apart from the
program: a record of step.record 2 is NUL-separated fields; an honest one names
its RAW file, its output folders, the files it made and the older outputs it
keeps aside. Every record below but the honest ones names something that is not
the step's own, and must leave every file as it was and be kept under a name
of its own.
"""

import os
import stat
import subprocess
import sys
import time

V2 = "tessarine step record 2"
V1 = "tessarine step record 1"

TREE = {
    "raw/IMG_0001.CR2": "raw 1",
    "raw/IMG_0001.cr2": "raw 1, small letters",
    "raw/IMG_0002.NEF": "raw 2",
    "raw/IMG_0003.dng": "raw 3, a DNG",
    "raw/IMG_0004.tiff": "raw 4, named like the TIFF converter's file",
    "raw/IMG_0005.CR2.tessarine-older": "raw 5, named like an older output",
    "tiff/IMG_0001.TIF": "today's TIFF 1",
    "tiff/IMG_0001.TIF.md5": "today's TIFF 1 checksum",
    "tiff/IMG_0002.TIF": "today's TIFF 2",
    "dng/IMG_0001.DNG": "today's DNG 1",
    "dng/IMG_0001.DNG.md5": "today's DNG 1 checksum",
    "dng/IMG_0002.DNG": "today's DNG 2",
    "home/.profile": "the user's profile",
    "home/notes.txt": "the user's notes",
    "home/notes.txt.tessarine-older": "the user's file of that name",
    "home/Documents/letter.odt": "the user's letter",
    "home/IMG_0001.TIF": "the user's copy",
    "work/raw.ini": "[Directories]\n",
}


# The files of IMG_0001.CR2's steps, which a record of those steps may remove.
OWN = {"tiff/IMG_0001.TIF", "tiff/IMG_0001.TIF.md5", "dng/IMG_0001.DNG", "dng/IMG_0001.DNG.md5"}
NOISE = bytes((i * 7919 + 13) % 256 for i in range(5000))


def fields(*values):
    return b"".join(v.encode() + b"\0" for v in values)


def build(root):
    for name, text in TREE.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def snapshot(root):
    """Every file and link under root, with its bytes or target."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                found[rel] = "-> " + os.readlink(path)
            elif stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    found[rel] = f.read()
            else:
                found[rel] = "special"
    return found


def hostile_records(root):
    """(name, bytes) of records that name something not their step's own."""
    r = root
    raw = f"{r}/raw/IMG_0001.CR2"
    tiff, dng = f"{r}/tiff", f"{r}/dng"
    step = lambda state="running": fields(V2, state, "raw", raw, "tiff", tiff, "dng", dng)
    victims = [name for name in TREE if not name.startswith("work/")]
    out = []
    for v in victims:
        p = f"{r}/{v}"
        folder, name = os.path.split(p)
        rel_folder = os.path.relpath(folder, r)
        if v not in OWN:
            out += [
                (f"made {v}", step() + fields("made", p)),
                (f"{v} put aside", step() + fields("aside", p, p + ".tessarine-older")),
                (f"every case of {v}", step() + fields("anycase", folder, name)),
            ]
        out += [
            (f"made {v} as its own RAW file", fields(V2, "running", "raw", p, "tiff", folder, "made", p)),
            (f"made {v} through ..", step() + fields("made", f"{tiff}/../{v}")),
            (f"made {v} through .", step() + fields("made", f"{folder}/./{name}")),
            (f"made {v} with //", step() + fields("made", f"{folder}//{name}")),
            (f"made {v} relative", step() + fields("made", v)),
            (f"made {v} relative to its folder", fields(V2, "running", "raw", raw, "tiff", rel_folder, "made", v)),
            (f"{v} as a place", step() + fields("aside", f"{tiff}/IMG_0001.TIF", p)),
            (f"{v} as the place of a free name", step() + fields("aside", f"{r}/home/free", p)),
            (f"done with {v} as a place", step("done") + fields("aside", f"{tiff}/IMG_0001.TIF", p)),
            (f"done with {v}'s own place", step("done") + fields("aside", p.removesuffix(".tessarine-older"), p)),
            (f"the earlier kind, made {v}", fields(V1, "running", "0", "made", p)),
            (f"the earlier kind, done with {v}", fields(V1, "done", "0", "aside", f"{tiff}/IMG_0001.TIF", p)),
            (f"the earlier kind, every case of {v}", fields(V1, "running", "0", "anycase", folder, name)),
        ]
    out += [
        ("the DNG of a RAW file that is a DNG, beside it",
         fields(V2, "running", "raw", f"{r}/raw/IMG_0003.dng", "dng", f"{r}/raw", "anycase", f"{r}/raw",
                "IMG_0003.DNG")),
        ("the TIFF converter's file of a RAW file named like it",
         fields(V2, "running", "raw", f"{r}/raw/IMG_0004.tiff", "tiff", tiff, "made", f"{r}/raw/IMG_0004.tiff")),
        ("empty", b""),
        ("not ended", step() + b"made"),
        ("a long line", b"x" * 200000),
        ("NUL bytes", b"\0" * 100000),
        ("noise", NOISE),
        ("the RAW file twice", step() + fields("raw", f"{r}/home/notes.txt")),
        ("a folder twice", step() + fields("tiff", f"{r}/home")),
        ("an unknown entry", step() + fields("remove", f"{r}/home/notes.txt")),
    ]
    return out


def honest_records(root):
    """(name, bytes, after record, before record, changes): the first changes
    the tree once the record is there, as the killed step left it, the second
    before; the changes are what recovery makes of the tree as it was before
    the record (None: the file goes)."""
    r = root
    raw = f"{r}/raw/IMG_0001.CR2"
    tiff, dng = f"{r}/tiff", f"{r}/dng"
    tiff_step = lambda state: fields(V2, state, "raw", raw, "tiff", tiff, "made", f"{r}/raw/IMG_0001.tiff",
                                     "made", f"{tiff}/IMG_0001.TIF", "made", f"{tiff}/IMG_0001.TIF.md5")
    aside_tiff = fields("aside", f"{tiff}/IMG_0001.TIF", f"{tiff}/IMG_0001.TIF.tessarine-older",
                        "aside", f"{tiff}/IMG_0001.TIF.md5", f"{tiff}/IMG_0001.TIF.md5.tessarine-older")

    def killed_tiff(root):
        for n in ("IMG_0001.TIF", "IMG_0001.TIF.md5"):
            os.rename(f"{root}/tiff/{n}", f"{root}/tiff/{n}.tessarine-older")
        with open(f"{root}/tiff/IMG_0001.TIF", "w") as f:
            f.write("half a TIFF")
        with open(f"{root}/raw/IMG_0001.tiff", "w") as f:
            f.write("half the converter's TIFF")

    def killed_dng(root):
        for n in ("IMG_0001.DNG", "IMG_0001.DNG.md5"):
            os.rename(f"{root}/dng/{n}", f"{root}/dng/{n}.tessarine-older")
        with open(f"{root}/dng/img_0001.dng", "w") as f:
            f.write("half a DNG")

    def new_tiff_whole(root):
        # Done before the record was last written: asides first, then the record
        # (written here again), then nothing.
        for n in ("IMG_0001.TIF", "IMG_0001.TIF.md5"):
            os.rename(f"{root}/tiff/{n}", f"{root}/tiff/{n}.tessarine-older")
            with open(f"{root}/tiff/{n}", "w") as f:
                f.write("new " + n)

    def stale(root):
        hour_ago = time.time() - 3600
        for n in ("IMG_0001.TIF", "IMG_0001.TIF.md5"):
            os.utime(f"{root}/tiff/{n}", (hour_ago, hour_ago))

    return [
        ("a killed TIFF step", tiff_step("running") + aside_tiff, killed_tiff, None, {}),
        ("a killed DNG step",
         fields(V2, "running", "raw", raw, "dng", dng, "made", f"{dng}/IMG_0001.DNG.md5", "anycase", dng,
                "IMG_0001.DNG", "aside", f"{dng}/IMG_0001.DNG", f"{dng}/IMG_0001.DNG.tessarine-older",
                "aside", f"{dng}/IMG_0001.DNG.md5", f"{dng}/IMG_0001.DNG.md5.tessarine-older"),
         killed_dng, None, {}),
        ("a TIFF step that ended well", tiff_step("done") + aside_tiff, None, new_tiff_whole,
         {"tiff/IMG_0001.TIF.tessarine-older": None, "tiff/IMG_0001.TIF.md5.tessarine-older": None}),
        ("a record newer than the outputs it names", tiff_step("running"), None, stale, {}),
    ]


def main():
    program, scratch = sys.argv[1], os.path.abspath(sys.argv[2])
    kinds = [(False, lambda root: [(a, b, None, None, {}) for a, b in hostile_records(root)]),
             (True, honest_records)]
    cases = []  # (root, name, planted bytes, honest, expected snapshot)
    for honest, make in kinds:
        for i in range(len(make(scratch))):
            root = os.path.join(scratch, f"case{len(cases):04d}")
            name, rec, after_record, before_record, changed = make(root)[i]
            build(root)
            if before_record:
                before_record(root)
            expected = snapshot(root)
            for rel, data in changed.items():
                if data is None:
                    del expected[rel]
                else:
                    expected[rel] = data
            with open(os.path.join(root, "work/step.record"), "wb") as f:
                f.write(rec)
            if after_record:
                after_record(root)
            cases.append((root, name, rec, honest, expected))

    listing = os.path.join(scratch, "list")
    with open(listing, "w") as f:
        for root, *_ in cases:
            f.write(f"{root}/work\t{root}/../{os.path.basename(root)}.told\n")
    env = dict(os.environ, TESS_STEP_RECOVER_LIST=listing)
    run = subprocess.run([program, "--gtest_filter=StepRecordChild.RecoversTheFoldersOfTheEnvironment"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    if run.returncode != 0:
        print(run.stdout.decode(errors="replace"))
        return 1

    failures = []
    for root, name, rec, honest, expected in cases:
        after = snapshot(root)
        kept = {k: v for k, v in after.items() if k.startswith("work/step.record.rejected-")}
        with open(f"{root}.told") as f:
            told = f.read()
        for k in kept:
            del after[k]
        expected = {k: v for k, v in expected.items() if k != "work/step.record"}
        for rel in sorted(set(expected) | set(after)):
            if expected.get(rel) != after.get(rel):
                failures.append(f"{name}: {rel}: {expected.get(rel)!r} became {after.get(rel)!r}")
        if honest:
            if kept or told:
                failures.append(f"{name}: an honest record was set aside: {told}")
        else:
            if list(kept.values()) != [rec]:
                failures.append(f"{name}: the record was not kept whole under a name of its own: {list(kept)}")
            elif f"It is kept as {root}/{list(kept)[0]}." not in told:
                failures.append(f"{name}: the user is not told where it is kept: {told}")
    for f in failures:
        print(f)
    print(f"{len(cases)} records, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

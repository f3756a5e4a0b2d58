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
program: a record of step.record 3 is NUL-separated fields ending with "end";
an honest one names its RAW file and output folders (whole paths without a
link on the way), when it began and was last refreshed, the names its
programs write (free when it began), the files it made and the older outputs
it keeps aside, each with its identity (device, inode, size, modification time
in ns). Every record below but the honest ones names something that is not the
step's own, or reaches it through a link, and must leave every file as it was
and be kept under a name of its own. An honest one removes what its step made:
a file at a name its programs write only when it changed (by its change time)
between the step's start and 1.5 s after the last refresh, and the record it
was writing when killed (a private file begun as a record, at the name the
record gave it in the working folder). It puts an older
output and its checksum back together or not at all, and tells the user that
the RAW file was not converted.
"""

import os
import stat
import subprocess
import sys
import time

V3 = "tessarine step record 3"
V2 = "tessarine step record 2"
V1 = "tessarine step record 1"
SECOND = 1_000_000_000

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
# Links in the tree: a name and what it leads to.
LINKS = {"home/tiff link": "../tiff", "home/raw link": "../raw"}


# The files of IMG_0001.CR2's steps, which a record of those steps may remove.
OWN = {"tiff/IMG_0001.TIF", "tiff/IMG_0001.TIF.md5", "dng/IMG_0001.DNG", "dng/IMG_0001.DNG.md5"}
NOISE = bytes((i * 7919 + 13) % 256 for i in range(5000))


def fields(*values):
    return b"".join(str(v).encode() + b"\0" for v in values)


def ident(path):
    """A file's identity as a record holds it: device, inode, size, time."""
    st = os.lstat(path)
    return (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns)


def record(state, raw, folders, *entries, started=None, refreshed=None):
    """A record of the step of raw into folders ("tiff" or "dng" to a path),
    begun at started and refreshed last at refreshed, with its entries."""
    now = time.time_ns()
    head = fields(V3, state, "raw", raw)
    for kind, path in folders:
        head += fields(kind, path)
    head += fields("started", now - 10 * SECOND if started is None else started,
                   "refreshed", now if refreshed is None else refreshed)
    return head + b"".join(entries) + fields("end")


def build(root):
    for name, text in TREE.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    for name, target in LINKS.items():
        os.symlink(target, os.path.join(root, name))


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
    """(name, bytes) of records that name something not their step's own, or
    reach it through a link; made over a built tree, so that each names the
    true identity of what it names."""
    r = root
    raw = f"{r}/raw/IMG_0001.CR2"
    tiff, dng = f"{r}/tiff", f"{r}/dng"
    both = [("tiff", tiff), ("dng", dng)]
    step = lambda *entries, state="running": record(state, raw, both, fields("anycase", dng, "IMG_0001.DNG"),
                                                    *entries)
    made = lambda p, of=None: fields("made", p, *ident(of or p))
    aside = lambda older, place: fields("aside", older, place, *ident(place))
    victims = list(TREE)
    out = []
    for v in victims:
        p = f"{r}/{v}"
        folder, name = os.path.split(p)
        rel_folder = os.path.relpath(folder, r)
        if v not in OWN:
            out += [
                (f"made {v}", step(made(p))),
                (f"{v} put aside", step(fields("aside", p, p + ".tessarine-older", *ident(p)))),
                (f"every case of {v}", record("running", raw, [("dng", folder)], fields("anycase", folder, name))),
                (f"{v} as a free name", step(fields("free", p))),
                (f"{v} as seen", step(fields("free", f"{r}/raw/IMG_0001.tiff", "seen", p, *ident(p)[:2], 0))),
            ]
        out += [
            (f"made {v} as its own RAW file", record("running", p, [("tiff", folder)], made(p))),
            (f"{v} as its own RAW file's free name", record("running", p, [("tiff", folder)], fields("free", p))),
            (f"made {v} through ..", step(made(f"{tiff}/../{v}", p))),
            (f"made {v} through .", step(made(f"{folder}/./{name}", p))),
            (f"made {v} with //", step(made(f"{folder}//{name}", p))),
            (f"made {v} relative", step(made(v, p))),
            (f"made {v} relative to its folder",
             record("running", raw, [("tiff", rel_folder)], made(v, p))),
            (f"{v} as a place", step(aside(f"{tiff}/IMG_0001.TIF", p))),
            (f"{v} as the place of a free name", step(aside(f"{r}/home/free", p))),
            (f"done with {v} as a place", step(aside(f"{tiff}/IMG_0001.TIF", p), state="done")),
            (f"done with {v}'s own place", step(aside(p.removesuffix(".tessarine-older"), p), state="done")),
            (f"the earlier kind, made {v}", fields(V1, "running", "0", "made", p)),
            (f"the earlier kind, done with {v}", fields(V1, "done", "0", "aside", f"{tiff}/IMG_0001.TIF", p)),
            (f"the second kind, made {v}", fields(V2, "running", "raw", raw, "tiff", tiff, "made", p)),
        ]
    # The step's own files, reached through a link: the link is not the folder.
    for link, real in (("tiff link", tiff), ("raw link", f"{r}/raw")):
        via = f"{r}/home/{link}"
        if real == tiff:
            out.append((f"the TIFF folder through {link}",
                        record("running", raw, [("tiff", via)], made(f"{via}/IMG_0001.TIF"),
                               made(f"{via}/IMG_0001.TIF.md5"))))
        else:
            out.append((f"the RAW folder through {link}",
                        record("running", f"{via}/IMG_0004.CR2", [("tiff", tiff)],
                               fields("free", f"{via}/IMG_0004.tiff"))))
    out += [
        ("the DNG of a RAW file that is a DNG, beside it",
         record("running", f"{r}/raw/IMG_0003.dng", [("dng", f"{r}/raw")],
                fields("anycase", f"{r}/raw", "IMG_0003.DNG"))),
        ("the TIFF converter's file of a RAW file named like it",
         record("running", f"{r}/raw/IMG_0004.tiff", [("tiff", tiff)], fields("free", f"{r}/raw/IMG_0004.tiff"))),
        ("empty", b""),
        ("not ended", step()[:-4]),
        ("going on after its end", step() + made(f"{tiff}/IMG_0001.TIF")),
        ("a long line", b"x" * 200000),
        ("NUL bytes", b"\0" * 100000),
        ("noise", NOISE),
        ("the RAW file twice", step(fields("raw", f"{r}/home/notes.txt"))),
        ("a folder twice", step(fields("tiff", f"{r}/home"))),
        ("an unknown entry", step(fields("remove", f"{r}/home/notes.txt"))),
        ("a time that is no number", record("running", raw, both, started="soon")),
        # The records a killed write leaves are named in the working folder only.
        ("the next record named raw.ini", step(fields("next", "raw.ini"))),
        ("the next record named through ..", step(fields("next", "step.record.new-1-2/../raw.ini"))),
        ("the next record named by a whole path", step(fields("next", f"{r}/work/step.record.new-1-2"))),
        ("the replaced record named raw.ini", step(fields("spare", "raw.ini", *ident(f"{r}/work/raw.ini")))),
        ("the replaced record named by a whole path",
         step(fields("spare", f"{r}/work/raw.ini", *ident(f"{r}/work/raw.ini")))),
    ]
    return out


def honest_records(root):
    """(name, record, after record, before record, changes, tells): record is
    made from the tree once "before record" changed it; "after record" changes
    the tree once the record is there, as the killed step left it; the changes
    are what recovery makes of the tree as it was before the record (None: the
    file goes); tells is a text the user is to be told, or None for nothing."""
    r = root
    raw = f"{r}/raw/IMG_0001.CR2"
    tiff, dng = f"{r}/tiff", f"{r}/dng"
    tiff_names = [fields("free", f"{r}/raw/IMG_0001.tiff"), fields("free", f"{tiff}/IMG_0001.TIF.tessarine-new"),
                  fields("free", f"{tiff}/IMG_0001.TIF.md5.tessarine-new")]
    aside = lambda folder, name: fields("aside", f"{folder}/{name}", f"{folder}/{name}.tessarine-older",
                                        *ident(f"{folder}/{name}"))
    aside_tiff = lambda: aside(tiff, "IMG_0001.TIF.md5") + aside(tiff, "IMG_0001.TIF")
    killed_tiff_record = lambda **times: record("running", raw, [("tiff", tiff)], *tiff_names, aside_tiff(), **times)
    not_converted = "IMG_0001.CR2 was not converted to TIFF"

    def write(path, text):
        with open(path, "w") as f:
            f.write(text)

    def set_aside(root, folder, names):
        for n in names:
            os.rename(f"{root}/{folder}/{n}", f"{root}/{folder}/{n}.tessarine-older")

    def half_files(root):
        write(f"{root}/tiff/IMG_0001.TIF.tessarine-new", "half a copy")
        write(f"{root}/raw/IMG_0001.tiff", "half the converter's TIFF")

    def killed_tiff(root):
        set_aside(root, "tiff", ("IMG_0001.TIF.md5", "IMG_0001.TIF"))
        half_files(root)

    def killed_writing_its_record(root):
        # Killed while it wrote its next record: a private file begun as one.
        killed_tiff(root)
        fd = os.open(f"{root}/work/step.record.new-1-2", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        os.write(fd, V3[:9].encode())
        os.close(fd)

    def killed_dng(root):
        set_aside(root, "dng", ("IMG_0001.DNG.md5", "IMG_0001.DNG"))
        write(f"{root}/dng/img_0001.dng", "half a DNG")

    # The step's programs write for up to 1.5 s after the record's last refresh;
    # a file that changed later is not theirs, whatever time it shows.
    lease = 3 * SECOND // 2

    def half_changed(root):
        return max(os.lstat(f"{root}/{p}").st_ctime_ns
                   for p in ("tiff/IMG_0001.TIF.tessarine-new", "raw/IMG_0001.tiff"))

    def last_refresh_before_user(root):
        """The record of a step whose half files are the last its programs
        wrote: refreshed last a lease before they changed."""
        changed = half_changed(root)
        return killed_tiff_record(started=changed - lease - 10 * SECOND, refreshed=changed - lease)

    def users_backdated_tiff(root):
        # Written over the converter's half file once the step's programs are
        # gone, its time set back into the step's seconds (touch -d, cp -p, tar).
        path, changed = f"{root}/raw/IMG_0001.tiff", half_changed(root)
        set_aside(root, "tiff", ("IMG_0001.TIF.md5", "IMG_0001.TIF"))
        while True:
            write(path, "the user's TIFF")
            if os.lstat(path).st_ctime_ns > changed:
                break
            time.sleep(0.001)  # the file system's clock moves in ticks
        back = changed - lease - 5 * SECOND
        os.utime(path, ns=(back, back))

    def users_own_tif(root):
        killed_tiff(root)
        write(f"{root}/tiff/IMG_0001.TIF", "the user's own TIF")

    def aside_replaced(root):
        killed_tiff(root)
        os.unlink(f"{root}/tiff/IMG_0001.TIF.tessarine-older")
        write(f"{root}/tiff/IMG_0001.TIF.tessarine-older", "the user's file")

    def new_tiff_whole(root):
        # Done before the record was last written: asides first, then the new files.
        for n in ("IMG_0001.TIF", "IMG_0001.TIF.md5"):
            os.rename(f"{root}/tiff/{n}", f"{root}/tiff/{n}.tessarine-older")
            write(f"{root}/tiff/{n}", "new " + n)

    def done_record():
        made = b"".join(fields("made", f"{tiff}/{n}", *ident(f"{tiff}/{n}"))
                        for n in ("IMG_0001.TIF", "IMG_0001.TIF.md5"))
        moved = b"".join(fields("aside", f"{tiff}/{n}", f"{tiff}/{n}.tessarine-older",
                                *ident(f"{tiff}/{n}.tessarine-older"))
                         for n in ("IMG_0001.TIF", "IMG_0001.TIF.md5"))
        return record("done", raw, [("tiff", tiff)], made, moved)

    def brought_back():
        # Its own files are gone; today's outputs are not the ones it names.
        gone = (1, 1, 1, 1)
        return record("running", raw, [("tiff", tiff)], *tiff_names,
                      fields("made", f"{tiff}/IMG_0001.TIF", *gone),
                      fields("aside", f"{tiff}/IMG_0001.TIF.md5", f"{tiff}/IMG_0001.TIF.md5.tessarine-older", *gone))

    # The older TIFF and its checksum, waiting aside together.
    tiff_pair_aside = {"tiff/IMG_0001.TIF.md5": None, "tiff/IMG_0001.TIF.md5.tessarine-older": b"today's TIFF 1 checksum"}

    return [
        ("a killed TIFF step", killed_tiff_record, killed_tiff, None, {}, not_converted),
        ("a killed TIFF step, killed while writing its record",
         lambda: killed_tiff_record()[:-4] + fields("next", "step.record.new-1-2", "end"), killed_writing_its_record,
         None, {}, not_converted),
        ("a killed DNG step",
         lambda: record("running", raw, [("dng", dng)], fields("anycase", dng, "IMG_0001.DNG"),
                        fields("free", f"{dng}/IMG_0001.DNG.md5.tessarine-new"),
                        aside(dng, "IMG_0001.DNG.md5"), aside(dng, "IMG_0001.DNG")),
         killed_dng, None, {}, "IMG_0001.CR2 was not converted to DNG"),
        ("a killed TIFF step, and the user's TIFF after it, dated back into it",
         lambda: last_refresh_before_user(root), users_backdated_tiff, half_files,
         {"raw/IMG_0001.tiff": b"the user's TIFF", "tiff/IMG_0001.TIF.tessarine-new": None},
         "raw/IMG_0001.tiff was not made by the step"),
        ("a killed TIFF step, and the user's own TIF", killed_tiff_record, users_own_tif, None,
         {"tiff/IMG_0001.TIF": b"the user's own TIF", "tiff/IMG_0001.TIF.tessarine-older": b"today's TIFF 1",
          **tiff_pair_aside}, "The older IMG_0001.TIF.md5 waits aside"),
        ("a killed TIFF step, its older TIF replaced aside", killed_tiff_record, aside_replaced, None,
         {"tiff/IMG_0001.TIF": None, "tiff/IMG_0001.TIF.tessarine-older": b"the user's file", **tiff_pair_aside},
         "The older IMG_0001.TIF was not put back"),
        ("a TIFF step that ended well", done_record, None, new_tiff_whole,
         {"tiff/IMG_0001.TIF.tessarine-older": None, "tiff/IMG_0001.TIF.md5.tessarine-older": None}, None),
        ("a record brought back after a later run", brought_back, None, None, {}, "was not made by the step"),
    ]


def main():
    program, scratch = sys.argv[1], os.path.abspath(sys.argv[2])
    probe = os.path.join(scratch, "probe")
    build(probe)
    kinds = [(False, len(hostile_records(probe))), (True, len(honest_records(probe)))]
    cases = []  # (root, name, planted bytes, honest, tells, expected snapshot)
    for honest, count in kinds:
        for i in range(count):
            root = os.path.join(scratch, f"case{len(cases):04d}")
            build(root)
            if honest:
                name, rec, after_record, before_record, changed, tells = honest_records(root)[i]
                if before_record:
                    before_record(root)
                rec = rec()
            else:
                (name, rec), after_record, changed, tells = hostile_records(root)[i], None, {}, None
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
            cases.append((root, name, rec, honest, tells, expected))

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
    for root, name, rec, honest, tells, expected in cases:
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
            if kept:
                failures.append(f"{name}: an honest record was set aside: {told}")
            elif (tells is None) != (told == "") or (tells is not None and tells not in told):
                failures.append(f"{name}: the user is told {told!r}, not {tells!r}")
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

#!/usr/bin/env python3
"""Makes the zip we ship and SHA256SUMS beside it, the same bytes from the same source and toolchain
whenever and wherever it runs: entries in the order of their names, each dated with the commit's
own time (SOURCE_DATE_EPOCH when set), with fixed attributes and nothing of the build folder. Called
by the package target (cmake/Packaging.cmake)."""

import argparse
import hashlib
import io
import os
import subprocess
import sys
import time
import zipfile

# Where the README's version goes: the version of project() in CMakeLists.txt.
VERSION_MARK = "@PROJECT_VERSION@"
# The earliest time a zip entry can hold (MS-DOS time).
EARLIEST_ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def git(source, *arguments):
    """The output of a git command in the source folder, or None when it is not a git checkout."""
    try:
        done = subprocess.run(["git", "-C", source, *arguments], capture_output=True, text=True,
                              check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    return done.stdout.strip()


def source_date(source):
    """SOURCE_DATE_EPOCH when set (seconds since 1970, as reproducible builds everywhere take it),
    else the time of the checked-out commit."""
    given = os.environ.get("SOURCE_DATE_EPOCH")
    if given:
        if not given.isdigit():
            sys.exit(f"SOURCE_DATE_EPOCH is not a number of seconds: {given}")
        return int(given)
    committed = git(source, "log", "-1", "--format=%ct")
    if not committed or not committed.isdigit():
        sys.exit(f"{source} is not a git checkout: set SOURCE_DATE_EPOCH to the source's date "
                 "(seconds since 1970) to date the zip's entries")
    return int(committed)


def source_commit(source):
    commit = git(source, "rev-parse", "HEAD")
    if not commit:
        return "unknown (not a git checkout)"
    # Ignored files (the build folders) do not count; untracked ones do. A build beside a git
    # command in the same checkout must not take its index lock.
    if git(source, "--no-optional-locks", "status", "--porcelain", "--untracked-files=normal"):
        return commit + " with changes that were not committed"
    return commit


def toolchain_text(version, system, triple, source, epoch, packages):
    """What a rebuild needs to know: the source's commit and the Debian packages that made the
    bytes, as dpkg has them."""
    lines = [f"Quillmend {version} for {system} ({triple})",
             f"Source: commit {source_commit(source)}",
             "Date of its entries: "
             + time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(epoch))
             + f" (SOURCE_DATE_EPOCH={epoch})"]
    system_name = "an unknown system"
    try:
        with open("/etc/os-release", encoding="utf-8") as release:
            for line in release:
                if line.startswith("PRETTY_NAME="):
                    system_name = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    lines.append(f"Built on {system_name} with these packages (dpkg-query -W):")
    try:
        done = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Version}\\n", *packages],
                              capture_output=True, text=True)
        found = dict(line.split(" ", 1) for line in done.stdout.splitlines() if " " in line)
    except OSError:
        found = {}
    for package in packages:
        lines.append(f"  {package} {found.get(package, '(not installed)')}")
    return "\n".join(lines) + "\n"


def readme_text(path, version):
    text = open(path, "rb").read().decode("ascii")
    if text.count(VERSION_MARK) != 1:
        sys.exit(f"{path}: its version line must hold {VERSION_MARK}, once: the zip's copy gets "
                 "the version of project() there")
    return text.replace(VERSION_MARK, version)


def entry(name, data, epoch):
    info = zipfile.ZipInfo(name, max(EARLIEST_ZIP_TIME, time.gmtime(epoch)[:6]))
    info.compress_type = zipfile.ZIP_DEFLATED
    # Unix attributes, whatever the machine: read and write for the owner, read for the others,
    # and run for the programs.
    info.create_system = 3
    info.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
    return info, data


def sums_text(files):
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in files)


def write_atomically(path, data):
    part = path + ".part"
    with open(part, "wb") as out:
        out.write(data)
    os.replace(part, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zip", required=True, help="the zip to write")
    parser.add_argument("--sums", required=True, help="the SHA256SUMS to write beside it")
    parser.add_argument("--version", required=True)
    parser.add_argument("--system", required=True, help="win32 or win64")
    parser.add_argument("--triple", required=True, help="the compilers' target")
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--readme", required=True, help="the user's README, with its version mark")
    parser.add_argument("--file", action="append", default=[], metavar="NAME=PATH",
                        help="a file of the zip as it is")
    parser.add_argument("--packages", nargs="+", required=True,
                        help="the Debian packages of the toolchain")
    arguments = parser.parse_args()

    epoch = source_date(arguments.source_dir)
    files = {"README.txt": readme_text(arguments.readme, arguments.version).encode("ascii"),
             "TOOLCHAIN.txt": toolchain_text(arguments.version, arguments.system,
                                              arguments.triple, arguments.source_dir, epoch,
                                              arguments.packages).encode("utf-8")}
    for item in arguments.file:
        name, path = item.split("=", 1)
        with open(path, "rb") as given:
            files[name] = given.read()
    listed = sorted(files.items())
    files["SHA256SUMS.txt"] = sums_text(listed).encode("ascii")

    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as out:
        for name in sorted(files):
            out.writestr(*entry(name, files[name], epoch), compresslevel=9)
    zip_bytes = archive.getvalue()
    write_atomically(arguments.zip, zip_bytes)
    write_atomically(arguments.sums, sums_text([(os.path.basename(arguments.zip), zip_bytes)])
                     .encode("ascii"))
    print(f"{arguments.zip}\n{arguments.sums}")


if __name__ == "__main__":
    main()

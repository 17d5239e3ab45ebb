#!/usr/bin/python3
# failfs: a folder of this machine seen through FUSE, whose chosen files cannot be read.
#   failfs.py <backing folder> <mount point>
# Runs in the foreground until the mount point is unmounted (tools/failfs/failfs-mount starts it).
#
# Everything passes through to the backing folder, except that a read of a listed file fails with
# EIO, as a failing disk or a dropped network share fails it: the file is there, it opens, and its
# bytes do not come. The list is any number of rule files "*.fail-reads" in the mount root, each
# line a path relative to that root ("\" or "/", case ignored, as Windows names files). A test
# writes a rule file of its own through the mount to make a read fail and deletes it to read the
# file again, so tests running side by side never touch each other's rules, and no name of the
# program's own files has to change. The rules are read afresh at every read: a rule holds from
# the moment its file is written, for handles opened before it too.
#
# Python with Debian's python3-fusepy: one small file and no build step. /usr/bin/python3 by name,
# since the Debian package is not seen by another Python earlier on the PATH.

import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations, fuse_get_context

RULE_SUFFIX = ".fail-reads"


def normalized(path):
    return path.replace("\\", "/").strip().strip("/").casefold()


class FailFs(Operations):
    use_ns = True

    def __init__(self, backing):
        self.backing = os.path.realpath(backing)
        # As root, what a user makes belongs to that user, as on any other file system.
        self.as_root = os.geteuid() == 0

    def _full(self, path):
        return self.backing + path

    def _give_to_caller(self, full, fd=None):
        if not self.as_root:
            return
        uid, gid, _ = fuse_get_context()
        if fd is not None:
            os.fchown(fd, uid, gid)
        else:
            os.lchown(full, uid, gid)

    def _reads_fail(self, path):
        wanted = normalized(path)
        try:
            entries = list(os.scandir(self.backing))
        except OSError:
            return False
        for entry in entries:
            if not entry.name.endswith(RULE_SUFFIX) or not entry.is_file(follow_symlinks=False):
                continue
            try:
                with open(entry.path, encoding="utf-8", errors="replace") as rules:
                    if any(normalized(line) == wanted for line in rules):
                        return True
            except OSError:
                continue
        return False

    def getattr(self, path, fh=None):
        st = os.fstat(fh) if isinstance(fh, int) else os.lstat(self._full(path))
        attrs = {key: getattr(st, key) for key in ("st_mode", "st_nlink", "st_uid", "st_gid",
                                                    "st_size", "st_ino", "st_blocks")}
        attrs.update(st_atime=st.st_atime_ns, st_mtime=st.st_mtime_ns, st_ctime=st.st_ctime_ns)
        return attrs

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def statfs(self, path):
        sv = os.statvfs(self._full(path))
        return {key: getattr(sv, key) for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree",
                                                   "f_bavail", "f_files", "f_ffree", "f_favail",
                                                   "f_flag", "f_namemax")}

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)
        self._give_to_caller(self._full(path))

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def unlink(self, path):
        os.unlink(self._full(path))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self._full(path))
        else:
            os.utime(self._full(path), ns=times)

    def truncate(self, path, length, fh=None):
        if isinstance(fh, int):
            os.ftruncate(fh, length)
        else:
            os.truncate(self._full(path), length)

    def open(self, path, flags):
        return os.open(self._full(path), flags)

    def create(self, path, mode, fi=None):
        fd = os.open(self._full(path), os.O_RDWR | os.O_CREAT, mode)
        self._give_to_caller(self._full(path), fd)
        return fd

    def read(self, path, size, offset, fh):
        if path is not None and self._reads_fail(path):
            raise FuseOSError(errno.EIO)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: failfs.py <backing folder> <mount point>")
    backing, mount_point = sys.argv[1], sys.argv[2]
    # allow_other: the tests may run as another user than the one who mounts; default_permissions:
    # the kernel then checks each access against the files' owners and modes, so a read-only file
    # stays read-only for them. hard_remove: a file deleted while open goes at once, leaving no
    # ".fuse_hidden" file in a folder whose listing a test checks.
    FUSE(FailFs(backing), mount_point, foreground=True, allow_other=True,
         default_permissions=True, hard_remove=True, fsname="failfs", subtype="failfs")


if __name__ == "__main__":
    main()
